-- A shot of the heroine. The shooter sets its speed "vx", "vy", "vz" and may set "Attack".
-- It flies for a second and a half, bursts where it lands, and flies back at her as an enemy
-- shot when an ether-reflecting enemy turns it ("Counter2" is then set).

function Init()
  LoadTexture(0, "Glow")
end

function Proc()
  if Counter == 0 then
    SetParam("Counter2", 0)
    SetParam("Attacker", 0)
    SetParam("Burst", 0)
  end
  Counter = Counter + 1
  local burst = GetParam("Burst")
  if burst > 0 then
    SetParam("Burst", burst + 1)
    if burst >= 10 then State = 1 end
    return
  end
  local vx, vy, vz = GetParam("vx"), GetParam("vy"), GetParam("vz")
  PosX, PosY, PosZ = PosX + vx, PosY + vy, PosZ + vz
  local attack = GetParam("Attack")
  if attack <= 0 then attack = 10 end
  SetBulletInfo(PosX, PosY, PosZ, vx, vy, vz, attack, 0.3, 2)
  local side = 0
  if GetParam("Counter2") > 0 then side = 1 end
  local hit = CollisionSphere(side, 0.3)
  if hit ~= 0 then
    SetParam("Burst", 1)
  elseif Counter >= 90 then
    State = 1
  end
end

function Draw()
  local burst = GetParam("Burst")
  if burst > 0 then
    local a = 255 - burst * 20
    DrawBillboard(PosX, PosY, PosZ, 0, 0.6 + burst * 0.15, 0.6 + burst * 0.15, 0, 0, 0, 63, 63, a, 255, 240, 160, 1, 1)
    return
  end
  DrawBillboard(PosX, PosY, PosZ, 0, 0.6, 0.6, 0, 0, 0, 63, 63, 255, 120, 200, 255, 1, 1)
  DrawBillboard(PosX, PosY, PosZ, Counter * 0.2, 0.25, 0.25, 0, 0, 0, 63, 63, 255, 255, 255, 255, 1, 1)
end
