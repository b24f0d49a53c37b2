-- Joined after the heroine's own settings (content/scripts/<heroine>.lua) into her
-- folder's Player.lua.
-- The heroine in play: walks and runs with the stick at her boots' speeds, jumps from the
-- ground, swings her weapon and is hurt, knocked down, beaten or lost in a fall.

ST_STAND, ST_JUMP, ST_ATTACK, ST_DAMAGE, ST_DEAD, ST_FALL = 0, 1, 2, 80, 90, 91
ST_SHOT = 3

function Init()
  -- Every one of these must differ from State 0, or she could not be hurt while standing
  -- nor fall out of the stage.
  SetDamageState(ST_DAMAGE)
  SetDeadState(ST_DEAD)
  SetFallState(ST_FALL)
  SetSE(0, "Jump")
  SetSE(1, "Swing")
  SetVoice(0, "Hurt")
  SetDamageVoice(0)
  SetHitSE(1)
  SetAttackOBB("Spine")
  SetGuard(2)
  SetEtherGuard(2)
  SetAttack(0, 0)
  SetAnime(0, "Stand", 0)
  -- She shows in the mirror floors.
  SetEnableMirror(1)
end

-- Moves along the stick at speed; false when the stick gives no direction.
local function steer(speed)
  if StickVel == 0 then
    return false
  end
  SetYPR(StickAngle, 0, 0)
  local _, vy = GetVel()
  SetVel(math.cos(StickAngle) * speed * StickNorm, vy, math.sin(StickAngle) * speed * StickNorm)
  return true
end

function state_0()
  Counter = Counter + 1
  local run = StickVel == 2
  if steer(GetBootsParam(run and 1 or 0)) then
    SetAnime(0, run and "Run" or "Walk", Counter)
  else
    SetAnime(0, "Stand", Counter)
  end
  if PushA == 1 and OnGround == 1 then
    State = ST_JUMP
    Counter = 0
    SE(0)
    AddJumpCounter()
  elseif PushX == 1 then
    State = ST_ATTACK
    Counter = 0
  elseif PushY == 1 then
    State = ST_SHOT
    Counter = 0
  end
end

-- The jump: an upward speed that fades over 20 frames against gravity.
function state_1()
  Counter = Counter + 1
  SetAnime(0, "Jump", Counter)
  steer(GetBootsParam(0))
  local vx, _, vz = GetVel()
  SetVel(vx, GetBootsParam(2) * 0.25 * math.max(0, 1 - Counter / 20), vz)
  if Counter > 4 and OnGround == 1 then
    State = ST_STAND
    Counter = 0
  end
end

-- One swing: the striking box is live from frame 6 to 16.
function state_2()
  Counter = Counter + 1
  SetAnime(0, "Attack1", Counter)
  if Counter == 1 then
    -- Her afterimages trail the swing (with the motion blur setting on).
    SetBlur(1, 160, 200, 255)
  end
  if Counter == 6 then
    SetAttack(10, 1.0)
    SE(1)
  end
  if Counter == 16 then
    SetAttack(0, 0)
  end
  if Counter >= 28 then
    SetBlur(0, 0, 0, 0)
    SetAnime(0, "AttackEnd", 0)
    State = ST_STAND
    Counter = 0
  end
end

-- One shot of the weapon carried, for its ether: from her chest along her facing, raised
-- toward a locked target, at the weapon's speed (per second, so a sixtieth a frame).
function state_3()
  Counter = Counter + 1
  SetAnime(0, "Attack1", Counter)
  if Counter == 1 and MP >= GetWeaponParam(2) then
    MP = MP - GetWeaponParam(2)
    local x, y, z = GetPos()
    local yaw = GetYPR()
    local rise = GetShootAngle() * math.pi / 2
    local speed = GetWeaponParam(0) / 60
    local shot = Effect("Shot", x, y + 1.0, z, yaw, rise, 0)
    SetEffectParam(shot, "vx", math.cos(yaw) * math.cos(rise) * speed)
    SetEffectParam(shot, "vy", math.sin(rise) * speed)
    SetEffectParam(shot, "vz", math.sin(yaw) * math.cos(rise) * speed)
  end
  if Counter >= 12 then
    State = ST_STAND
    Counter = 0
  end
end

function state_80()
  Counter = Counter + 1
  SetAttack(0, 0)
  SetBlur(0, 0, 0, 0)
  SetAnime(0, "Damage", Counter)
  if Counter >= 30 then
    State = ST_STAND
    Counter = 0
  end
end

function state_90()
  Counter = Counter + 1
  SetAttack(0, 0)
  SetAnime(0, DEAD_MOTION, math.min(Counter, 120))
end

function state_91()
  Counter = Counter + 1
  SetAnime(0, FALL_MOTION, Counter)
end
