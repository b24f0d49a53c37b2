-- The Golem: walks to its destination, stamping, then stands. Beaten, it falls and goes.

local speed = 0.05

function Init()
  SetSE(0, "Step")
  SetSE(1, "Hit")
  SetVoice(0, "Arrive")
  SetMaxHP(30)
  SetAttack(5, 0.5)
  SetEther(3)
  SetEXP(10)
  SetScore(50)
  SetGuard(2)
  SetEtherGuard(1)
  SetHitEffect("HitSpark")
  SetHitSE(1)
  SetDeadState(2)
end

-- Walking to the destination.
function state_0()
  local x, y, z = GetPos()
  local dx, dy, dz = GetDestPos()
  local ex, ez = dx - x, dz - z
  local d = math.sqrt(ex * ex + ez * ez)
  if d <= speed then
    SetVel(ex, 0, ez)
    Voice(0)
    State = 1
    Counter = 0
    return
  end
  SetYPR(math.atan2(ez, ex), 0, 0)
  SetVel(ex / d * speed, 0, ez / d * speed)
  SetAnime(0, "Walk", Counter)
  if Counter % 30 == 0 then
    SE(0)
  end
  Counter = Counter + 1
end

-- Standing, and throwing a shot at the heroine every two seconds.
function state_1()
  SetVel(0, 0, 0)
  SetAnime(0, "Stand", Counter)
  if Counter % 120 == 119 then
    local x, y, z = GetPos()
    local px, py, pz = GetPlayerPos()
    Effect("EnemyShot", x, y + 1.2, z, math.atan2(pz - z, px - x), 0, 0)
  end
  Counter = Counter + 1
end

-- Beaten.
function state_2()
  SetVel(0, 0, 0)
  SetAnime(0, "Dead", Counter)
  Counter = Counter + 1
  if Counter >= 60 then
    KillSelf()
  end
end
