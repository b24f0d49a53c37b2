-- A shot of an enemy: a spinning block of light that flies along its yaw and strikes the
-- heroine through an oriented box.

function Init()
  LoadTexture(0, "Glow")
end

function Proc()
  Counter = Counter + 1
  local dx, dy, dz = Vec3RotYPR(0.12, 0, 0, -Yaw, 0, 0)
  PosX, PosY, PosZ = PosX + dx, PosY + dy, PosZ + dz
  Roll = Roll + 0.3
  SetBulletInfo(PosX, PosY, PosZ, dx, dy, dz, 6, 0.4, 3)
  local hit = CollisionBox(1, 0.4, 0.4, 0.4, Yaw, 0, Roll)
  if hit ~= 0 or Counter >= 120 then State = 1 end
end

function Draw()
  DrawBillboard(PosX, PosY, PosZ, Roll, 0.7, 0.7, 0, 0, 0, 63, 63, 255, 255, 90, 60, 1, 1)
end
