-- Garza, the last story chapter's boss. Made a boss by the stage (State 6), it waits for the
-- heroine, then closes in. Near her it raises its right fist for a slam: the wind-up is long
-- and plain to see, so she can guard it or step out of reach before it comes down. Kept at a
-- distance, it raises both arms and throws a fan of shots to dodge. It is struck part by part:
-- its body guards hard, its head less, and the glowing core in its chest not at all. Brought
-- to half its life it rages: its aura shows, it moves faster, recovers sooner and throws wider.
-- Beaten, it topples and crumbles (State 2).

local speed = 0.05
local rageSpeed = 0.07
local maxHP = 60
local raging = false

-- The parts its model names, with the guard and ether-guard bonus of each.
local PARTS = {
  {"Body", 1, 2},
  {"Head", 0, 0},
  {"Core", -2, 0},
}

-- A keyed motion one key a frame (a motion frame plays a quarter of a key), held at its end.
local function play(name, frame, last)
  SetAnime(0, name, math.min(frame, last) * 4)
end

function Init()
  SetSE(0, "Step")
  SetSE(1, "Slam")
  SetSE(2, "Hit")
  SetSE(3, "Dead")
  SetVoice(0, "Roar")
  SetMaxHP(maxHP)
  SetAttack(0, 0.8)
  SetAttackOBB("HandR")
  SetEther(6)
  SetEXP(60)
  SetScore(1000)
  SetGuard(2)
  SetEtherGuard(1)
  SetHitEffect("HitSpark")
  SetHitSE(2)
  SetDeadState(2)
  SetDamageState(9)
  SetShotTarget(2)
  for k, part in ipairs(PARTS) do
    SetTargetObj(k - 1, part[1])
    SetGuardObj(k - 1, part[2])
    SetEtherGuardObj(k - 1, part[3])
  end
end

local function toHeroine()
  local px, _, pz = GetPlayerPos()
  local x, _, z = GetPos()
  local dx, dz = px - x, pz - z
  return dx, dz, math.sqrt(dx * dx + dz * dz)
end

local function face(dx, dz)
  if dx ~= 0 or dz ~= 0 then
    SetYPR(math.atan2(dz, dx), 0, 0)
  end
end

-- While a stage event runs the heroine cannot move: it stands, its fist put away.
local function waitingForPlay()
  if GetEventMode() == 0 then
    return false
  end
  SetVel(0, 0, 0)
  SetAttack(0, 0.8)
  SetAnime(0, "Stand", Counter)
  return true
end

local function to(state)
  State = state
  Counter = 0
end

-- Before the stage makes it a boss: it stands where it was put.
function state_0()
  SetVel(0, 0, 0)
  SetAnime(0, "Stand", Counter)
  Counter = Counter + 1
end

-- Beaten: it topples with a groan in a burst of light, and goes.
function state_2()
  SetVel(0, 0, 0)
  SetAttack(0, 0.8)
  play("Dead", Counter, 59)
  if Counter == 0 then
    local x, y, z = GetPos()
    SE(3)
    Effect("MonsterDeadA", x, y + 1.2, z, 0, 0, 0)
  end
  Counter = Counter + 1
  if Counter >= 90 then
    KillSelf()
  end
end

function state_6()
  SetMaxHP(maxHP)
  to(7)
end

-- Waiting for the heroine to come near.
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
    to(8)
  end
end

-- At half its life it rages, once.
local function checkRage()
  if not raging and GetHP() <= maxHP / 2 then
    raging = true
    SetViewMesh("aura", 1)
    Voice(0)
  end
end

-- Closing in: a slam when she is in reach, a fan of shots every three seconds she keeps away.
function state_8()
  if waitingForPlay() then
    return
  end
  checkRage()
  Counter = Counter + 1
  local dx, dz, d = toHeroine()
  face(dx, dz)
  -- Close enough for her swing to reach its core as well as for its slam.
  if d < 1.0 then
    SetVel(0, 0, 0)
    to(10)
    return
  end
  if Counter % 180 == 179 and d > 5 then
    SetVel(0, 0, 0)
    to(12)
    return
  end
  local v = raging and rageSpeed or speed
  SetVel(dx / d * v, 0, dz / d * v)
  SetAnime(0, "Walk", Counter * (raging and 6 or 4))
  if Counter % 30 == 0 then
    SE(0)
  end
end

-- Hurt: a short stagger, then on.
function state_9()
  Counter = Counter + 1
  SetAttack(0, 0.8)
  SetVel(0, 0, 0)
  play("Damage", Counter, 10)
  if Counter >= 10 then
    to(8)
  end
end

-- The slam: the fist rises for half a second (the time to guard or step away), comes down and
-- strikes from frame 30 to 38, then it recovers.
function state_10()
  if waitingForPlay() then
    to(8)
    return
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  play("Slam", Counter, 36)
  if Counter == 24 then
    SE(1)
  end
  if Counter == 30 then
    SetAttack(raging and 8 or 7, 0.8)
  end
  if Counter == 38 then
    SetAttack(0, 0.8)
  end
  if Counter >= (raging and 56 or 72) then
    to(8)
  end
end

-- The fan: both arms rise, then three shots (five raging) spread toward her; it stands a
-- moment after.
function state_12()
  if waitingForPlay() then
    to(8)
    return
  end
  Counter = Counter + 1
  SetVel(0, 0, 0)
  local dx, dz = toHeroine()
  play("Cast", Counter, 20)
  if Counter == 20 then
    local x, y, z = GetPos()
    local aim = math.atan2(dz, dx)
    local side = raging and 2 or 1
    for k = -side, side do
      Effect("EnemyShot", x, y + 1.5, z, aim + 0.3 * k, 0, 0)
    end
  end
  if Counter >= 50 then
    to(8)
  end
end
