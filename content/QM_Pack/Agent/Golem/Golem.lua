-- The Golem: walks to its destination, stamping, then stands. Beaten, it falls and goes.
-- Given State 3 by the stage it chases the heroine and bites instead; a beaten chaser fades.
-- Given State 6 it is a boss that waits, chases, bites and throws shots.
-- Given State 11 it is a warden, struck part by part, that turns her shots back at times.

local speed = 0.05

-- The swing is keyed one key a frame (the arm up at 10, down in front again at 20), while a
-- motion frame plays a quarter of a key: the bite plays it at four times its frames, so the
-- arm is down in front, where its bite box strikes, through the bite window. Held there
-- after the swing (motion frames wrap at 240).
local function swing(frame)
  SetAnime(0, "Attack", math.min(frame, 59) * 4)
end

function Init()
  SetSE(0, "Step")
  SetSE(1, "Bite")
  SetSE(2, "Hit")
  SetSE(3, "Dead")
  SetVoice(0, "Arrive")
  SetMaxHP(30)
  SetAttack(0, 0.5)
  SetAttackOBB("Arm")
  SetEther(3)
  SetEXP(10)
  SetScore(50)
  SetGuard(2)
  SetEtherGuard(1)
  SetHitEffect("HitSpark")
  SetHitSE(2)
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

-- Beaten: it crumbles with a ringing knell in a burst of light, and goes.
function state_2()
  SetVel(0, 0, 0)
  SetAnime(0, "Dead", Counter)
  if Counter == 0 then
    local x, y, z = GetPos()
    SE(3)
    Effect("MonsterDeadA", x, y + 0.8, z, 0, 0, 0)
  end
  Counter = Counter + 1
  if Counter >= 60 then
    KillSelf()
  end
end

local function toHeroine()
  local px, _, pz = GetPlayerPos()
  local x, _, z = GetPos()
  local dx, dz = px - x, pz - z
  return dx, dz, math.sqrt(dx * dx + dz * dz)
end

-- Chasing. A chaser has no beaten State: it fades out where it falls.
function state_3()
  SetDeadState(0)
  SetDamageState(5)
  Counter = Counter + 1
  local dx, dz, d = toHeroine()
  SetAnime(0, "Walk", Counter)
  if d > 0 then
    SetYPR(math.atan2(dz, dx), 0, 0)
  end
  -- Close enough for her swing to reach it as well as for its bite.
  if d < 0.9 then
    SetVel(0, 0, 0)
    State = 4
    Counter = 0
  elseif d < 30 then
    SetVel(dx / d * speed, 0, dz / d * speed)
  end
end

-- The bite: the arm swings up and comes down in front, where it strikes from frame 20 to 30,
-- and the chase goes on after a second, so the heroine has time to strike back.
function state_4()
  Counter = Counter + 1
  SetVel(0, 0, 0)
  swing(Counter)
  if Counter == 20 then
    SetAttack(5, 0.5)
    SE(1)
  end
  if Counter == 30 then
    SetAttack(0, 0.5)
  end
  if Counter >= 60 then
    State = 3
    Counter = 0
  end
end

-- Hurt: a short stagger, then the chase goes on.
function state_5()
  Counter = Counter + 1
  SetAttack(0, 0.5)
  SetAnime(0, "Damage", Counter)
  if Counter >= 20 then
    State = 3
    Counter = 0
  end
end

-- Made a boss by the stage (State 6, given before SetBoss, which runs one update): sturdier,
-- it waits where it was put until the heroine comes near, then chases, bites and, while she
-- keeps her distance, throws a shot every two and a half seconds. Beaten, it falls (State 2).
local bossSpeed = 0.06

function state_6()
  SetMaxHP(30)
  SetDeadState(2)
  SetDamageState(9)
  SetEXP(30)
  SetScore(500)
  State = 7
  Counter = 0
end

-- Waiting for the heroine.
function state_7()
  SetVel(0, 0, 0)
  SetAnime(0, "Stand", Counter)
  Counter = Counter + 1
  local _, _, d = toHeroine()
  if d < 20 then
    Voice(0)
    State = 8
    Counter = 0
  end
end

-- The chase.
function state_8()
  Counter = Counter + 1
  local dx, dz, d = toHeroine()
  SetAnime(0, "Walk", Counter)
  if d > 0 then
    SetYPR(math.atan2(dz, dx), 0, 0)
  end
  if d < 0.9 then
    SetVel(0, 0, 0)
    State = 10
    Counter = 0
    return
  end
  SetVel(dx / d * bossSpeed, 0, dz / d * bossSpeed)
  if Counter % 150 == 149 and d > 4 then
    local x, y, z = GetPos()
    local px, py, pz = GetPlayerPos()
    Effect("EnemyShot", x, y + 1.2, z, math.atan2(pz - z, px - x), 0, 0)
  end
  if Counter % 30 == 0 then
    SE(0)
  end
end

-- Hurt: a shorter stagger than a chaser's.
function state_9()
  Counter = Counter + 1
  SetAttack(0, 0.5)
  SetAnime(0, "Damage", Counter)
  if Counter >= 12 then
    State = 8
    Counter = 0
  end
end

-- The bite, harder than a chaser's and slower to come again.
function state_10()
  Counter = Counter + 1
  SetVel(0, 0, 0)
  swing(Counter)
  if Counter == 30 then
    SetAttack(6, 0.6)
    SE(1)
  end
  if Counter == 40 then
    SetAttack(0, 0.5)
  end
  if Counter >= 90 then
    State = 8
    Counter = 0
  end
end

-- The warden (State 11): its body and arm are separate targets (the arm guards harder); with its guard
-- up, one second in every three, it turns the heroine's shots back at her.
function state_11()
  if Counter == 0 then
    SetShotTarget(2)
    SetTargetObj(0, "Root")
    SetTargetObj(1, "Arm")
    SetGuardObj(1, 4)
    SetEtherGuardObj(1, 4)
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  local dx, dz, d = toHeroine()
  if d > 0 then
    SetYPR(math.atan2(dz, dx), 0, 0)
  end
  local guarding = Counter % 180 >= 120
  SetEtherReflect(guarding and 1 or 0)
  if guarding then
    swing(10)
  else
    SetAnime(0, "Stand", Counter)
  end
end
