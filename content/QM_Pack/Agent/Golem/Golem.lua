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
  SetSE(4, "Step")
  SetMaxHP(40)
  SetAttack(0, 0.5)
  SetAttackOBB("Arm")
  SetEther(3)
  SetEXP(10)
  SetScore(50)
  -- A stone guard: every term of the damage rule takes its part; shots go through it easier.
  SetGuard(8)
  SetEtherGuard(4)
  SetShowDamage(1)
  -- Aimed at its chest, not its feet.
  SetTargetPos(0, 1.2, 0)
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
local function stopStomp()
  LoopSE(4, 0, 0, 0, 0)
  SetPlayerGravityEx(0, 0, 0)
  SetEnemyGravityEx(0)
end

function state_2()
  SetVel(0, 0, 0)
  SetAnime(0, "Dead", Counter)
  -- The cape falls free through the crumbling body, and she can walk through it.
  DisableClothCol(0)
  if Counter == 0 then
    local x, y, z = GetPos()
    SE(3)
    Effect("MonsterDeadA", x, y + 0.8, z, 0, 0, 0)
    stopStomp()
    SetCollision(0)
    -- Its eye goes dark.
    SetViewMesh("eye", 0)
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

-- While a stage event runs (the opening's text, a hint) the heroine cannot move: a chaser or
-- a boss stands where it is, its bite put away, until play goes on.
-- A chaser an event stopped on its way heads on for her afterwards, as its kept pace would have
-- taken it, however far she has run meanwhile.
local stoppedByEvent = false

local function waitingForPlay()
  if GetEventMode() == 0 then
    return false
  end
  local vx, _, vz = GetVel()
  if vx ~= 0 or vz ~= 0 then
    stoppedByEvent = true
  end
  SetVel(0, 0, 0)
  SetAttack(0, 0.5)
  SetAnime(0, "Stand", Counter)
  ResetPitch()
  stopStomp()
  return true
end

-- Chasing. A chaser has no beaten State: it fades out where it falls.
function state_3()
  SetDeadState(0)
  SetDamageState(5)
  -- Touching another enemy it steps aside (State 12).
  SetCollisionState(12)
  if waitingForPlay() then
    return
  end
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
  elseif d < 30 or stoppedByEvent then
    -- Heading for where she will be in a third of a second.
    local vx, _, vz = GetPlayerVel()
    local lx, lz = dx + vx * 20, dz + vz * 20
    local l = math.sqrt(lx * lx + lz * lz)
    if l < 0.5 then
      lx, lz, l = dx, dz, d
    end
    SetVel(lx / l * speed, 0, lz / l * speed)
    stoppedByEvent = stoppedByEvent and d >= 30
  end
end

local biteLanded = false

-- The bite: the arm swings up and comes down in front, where it strikes from frame 20 to 30,
-- and the chase goes on after a second, so the heroine has time to strike back.
function state_4()
  if waitingForPlay() then
    State = 3
    Counter = 0
    return
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  swing(Counter)
  if Counter == 1 then
    biteLanded = false
  end
  biteLanded = biteLanded or GetAttackSucceeded() == 1
  if Counter == 20 then
    SetAttack(12, 0.5)
    SE(1)
  end
  if Counter == 30 then
    SetAttack(0, 0.5)
  end
  -- A bite that landed backs off sooner.
  if Counter >= 60 or (biteLanded and Counter >= 45) then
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

-- Its LIFE grows with the difficulty: a fight of four hits and more. A boss met before in the
-- run (its story flag kept) comes on faster.
local BOSS_MET_FLAG = 1000
local bossPower = 14

function state_6()
  SetMaxHP(60 + 20 * GetDifficulty())
  SetDeadState(2)
  SetDamageState(9)
  SetEXP(30)
  SetScore(500)
  bossPower = 14 + 2 * GetDifficulty()
  if GetFlag(BOSS_MET_FLAG) == 1 then
    bossSpeed = 0.07
  end
  SetFlag(BOSS_MET_FLAG, 1)
  SetCollisionState(0)
  State = 7
  Counter = 0
end

-- Waiting for the heroine.
function state_7()
  if waitingForPlay() then
    return
  end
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
  if waitingForPlay() then
    return
  end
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
  local x, y, z = GetPos()
  if Counter % 150 == 149 and d > 4 then
    local px, py, pz = GetPlayerPos()
    Effect("EnemyShot", x, y + 1.2, z, math.atan2(pz - z, px - x), 0, 0)
  end
  -- Its heavy tread follows it while it walks.
  LoopSE(4, 1, x, y, z)
end

local turnWait = 0

-- Hurt: a shorter stagger than a chaser's.
function state_9()
  Counter = Counter + 1
  SetAttack(0, 0.5)
  if Counter == 1 then
    stopStomp()
    -- Struck, it wakes a Golem standing beside it into the chase.
    local id = GetNearestPos()
    if id > 0 and GetAgentDeadFlag(id % 256) == 0 then
      SetAgentState(id % 256, 8)
    end
  end
  SetAnime(0, "Damage", Counter)
  if Counter >= 12 then
    State = 8
    Counter = 0
  end
end

-- The bite, harder than a chaser's and slower to come again.
function state_10()
  if waitingForPlay() then
    State = 8
    Counter = 0
    return
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  if Counter == 1 then
    LoopSE(4, 0, 0, 0, 0)
    turnWait = 0
  end
  -- It swings once it has turned to face where it aims (for half a second at most): time for
  -- her to guard or step aside.
  local aim = GetDestYPR()
  local yaw = GetYPR()
  if Counter == 29 and turnWait < 30 and math.abs(math.cos(yaw) - math.cos(aim)) > 0.3 then
    turnWait = turnWait + 1
    Counter = 28
  end
  swing(Counter)
  if Counter == 30 then
    -- A blow that knocks her down, its stamp heavy on her while it lasts.
    SetAttack(bossPower, 0.9)
    ResetAttackOBB(0)
    SetPlayerGravityEx(0, -4, 0)
    SetEnemyGravityEx(1)
    SE(1)
    -- The slam shakes the ground: a ring runs out along it from its feet.
    local x, y, z = GetPos()
    Effect("ShockWave", x, y, z, 0, 0, 0)
  end
  if Counter == 40 then
    SetAttack(0, 0.5)
    SetAttackOBB("Arm")
    stopStomp()
  end
  if Counter >= 90 then
    State = 8
    Counter = 0
  end
end

-- The warden (State 11): its body and arm are separate targets (the arm guards harder); with its guard
-- up, one second in every three, it turns the heroine's shots back at her.
-- It stands its ground (no knock-back, pushed out of walls only sideways, in her way),
-- half-guarding blows with its guard up. Beaten, it rises once with half its LIFE; beaten
-- again, it goes without a story flag and the way on opens (the chapter's end event).
local risen = false

function state_11()
  if Counter == 0 then
    SetShotTarget(2)
    SetTargetObj(0, "Root")
    SetTargetObj(1, "Arm")
    SetGuardObj(1, 4)
    SetEtherGuardObj(1, 4)
    SetGravity(0)
    SetCollisionSide(1)
    -- Its body stops her walking through it.
    SetCollisionMode(2)
    SetNearTarget(0)
    SetDeadState(13)
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  local dx, dz, d = toHeroine()
  if d > 0 then
    SetYPR(math.atan2(dz, dx), 0, 0)
  end
  local guarding = Counter % 180 >= 120
  SetEtherReflect(guarding and 1 or 0)
  SetGuardMode(guarding and 1 or 0)
  if guarding then
    swing(10)
  else
    SetAnime(0, "Stand", Counter)
  end
end

-- Touching another enemy: a few steps away from it, then the chase goes on.
function state_12()
  Counter = Counter + 1
  local id, ox, _, oz = GetNearestPos()
  local x, _, z = GetPos()
  if id > 0 then
    local ax, az = x - ox, z - oz
    local a = math.sqrt(ax * ax + az * az)
    if a > 0 then
      SetVel(ax / a * speed, 0, az / a * speed)
    end
  end
  SetAnime(0, "Walk", Counter)
  if Counter >= 10 then
    State = 3
    Counter = 0
  end
end

-- The warden beaten.
function state_13()
  Counter = Counter + 1
  SetVel(0, 0, 0)
  SetAnime(0, "Dead", Counter)
  if Counter == 1 then
    SE(3)
  end
  if Counter >= 60 then
    if not risen then
      risen = true
      ResetDeadFlag()
      SetHP(20)
      State = 11
      Counter = 1
    else
      RunEvent(7)
      KillSelfEx()
    end
  end
end
