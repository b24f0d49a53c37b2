-- Joined after the heroine's own settings (content/scripts/<heroine>.lua) into her
-- folder's Player.lua.
-- The heroine in play: walks and runs with the stick at her boots' speeds, jumps from the
-- ground, swings her weapon and is hurt, knocked down, beaten or lost in a fall.

ST_STAND, ST_JUMP, ST_ATTACK, ST_DAMAGE, ST_DEAD, ST_FALL = 0, 1, 2, 80, 90, 91
ST_SHOT, ST_GUARD, ST_STEP, ST_SPIN = 3, 4, 5, 6

-- Buttons beyond the stick: A jumps, X swings, Y shoots, B held guards (with the stick, a quick
-- step aside), L1 changes the weapon, R1 spins the weapon round (with a full gauge, after the
-- cut-in).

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
  SetVoice(1, "Fall")
  SetHitSE(1)
  SetAttackOBB("Spine")
  -- Her guard takes off every term of the damage rule; shots pierce it more.
  SetGuard(8)
  SetEtherGuard(4)
  SetGuardMode(0)
  SetAttack(0, 0)
  SetAnime(0, "Stand", 0)
  SetBreath(1)
  SetGravity(1)
  SetCollision(1)
  SetShowDamage(1)
  SetNearTarget(1)
  SetShootCharge(0)
  -- The weapon shows only while she strikes with it.
  ViewWeapon(0)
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

-- The continue point she last touched (the stage keeps it on her): a new one is saved with
-- her gauge as it stands, and she glows a moment.
local knownPoint = -1
local glow = 0

local function watchContinuePoint()
  local point = GetContinueFlag()
  if point >= 0 and point ~= knownPoint then
    knownPoint = point
    SaveFile(point)
    SetBlur(1, 255, 240, 160)
    glow = 30
  elseif glow > 0 then
    glow = glow - 1
    if glow == 0 then
      SetBlur(0, 0, 0, 0)
    end
  end
end

-- Walking and running; with little LIFE left her run slows to a walk.
function state_0()
  Counter = Counter + 1
  watchContinuePoint()
  local run = StickVel == 2 and GetHP() > 10
  if steer(GetBootsParam(run and 1 or 0)) then
    SetAnime(0, run and "Run" or "Walk", Counter)
    -- The run leans into the walk as the stick goes further.
    SetAnimeWeight(1, "Run", Counter, run and 0 or StickNorm * 0.5)
  else
    SetAnime(0, "Stand", Counter)
    SetAnimeWeight(1, "Run", Counter, 0)
  end
  -- Y held between shots gathers a charge for the next one.
  if DownY == 1 then
    SetShootCharge(math.min(GetShootCharge() + 1, 60))
  end
  if PushA == 1 and OnGround == 1 then
    State = ST_JUMP
    Counter = 0
    SE(0)
    AddJumpCounter()
    -- Boots that boost carry a running jump further.
    if run and GetBootsParam(3) > 0 then
      AddBoostCounter()
    end
  elseif PushX == 1 and GetAttackForbidden() == 0 then
    State = ST_ATTACK
    Counter = 0
  elseif PushY == 1 then
    State = ST_SHOT
    Counter = 0
  elseif DownB == 1 and GetGuardForbidden() == 0 then
    State = StickVel ~= 0 and ST_STEP or ST_GUARD
    Counter = 0
  elseif PushL1 == 1 then
    ChangeWeapon(0)
  elseif PushR1 == 1 then
    State = ST_SPIN
    Counter = 0
    -- With a full gauge the spin opens with the cut-in.
    CutinEffect(0, ST_SPIN)
  end
  if State ~= ST_STAND then
    SetAnimeWeight(1, "Run", 0, 0)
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
    ResetPitch()
    State = ST_STAND
    Counter = 0
  end
end

-- Turns toward the nearest agent within reach, led by its speed; its slot, or 0 for none.
local function faceNearest()
  local id, x, _, z = GetNearestPos()
  if id < 0 then
    return 0
  end
  local _, vx, _, vz = GetNearestVel()
  local px, _, pz = GetPos()
  SetYPR(math.atan2(z + vz * 6 - pz, x + vx * 6 - px), 0, 0)
  return id % 256
end

-- Ends a swing: the weapon put away, a moment before the next swing.
local function endSwing()
  SetAttack(0, 0)
  SetBlur(0, 0, 0, 0)
  ViewWeapon(0)
  SetAttackForbidden(8)
  SetAnime(0, "AttackEnd", 0)
  State = ST_STAND
  Counter = 0
end

-- One swing of the drawn weapon: the striking box is live from frame 6 to 16; a swing that
-- landed recovers sooner, and one that beat its mark sends her on at once.
local swingTarget = 0

function state_2()
  Counter = Counter + 1
  SetAnime(0, "Attack1", Counter)
  if Counter == 1 then
    ViewWeapon(1)
    SetBreath(0)
    -- Her mark: the nearest within reach, else the one she has locked on or would lock.
    swingTarget = faceNearest()
    if swingTarget == 0 then
      swingTarget = GetUnlockTarget() % 256
    end
    -- Her afterimages trail the swing (with the motion blur setting on).
    SetBlur(1, 160, 200, 255)
  end
  if Counter == 6 then
    SetAttack(20, 1.0)
    SE(1)
  end
  if Counter == 16 then
    SetAttack(0, 0)
  end
  local landed = Counter > 16 and GetAttackSucceeded() == 1
  local beaten = swingTarget > 0 and GetAgentDeadFlag(swingTarget) == 1
  if Counter >= 28 or (landed and Counter >= 22) or (beaten and Counter > 16) then
    SetBreath(1)
    endSwing()
  end
end

-- One shot of the weapon carried, for its ether: from her chest along her facing, raised
-- toward a locked target, at the weapon's speed (per second, so a sixtieth a frame).
local shot = nil

function state_3()
  Counter = Counter + 1
  SetAnime(0, "Attack1", Counter)
  if Counter == 1 then
    shot = nil
  end
  if Counter == 1 and MP >= GetWeaponParam(2) then
    MP = MP - GetWeaponParam(2)
    local x, y, z = GetPos()
    local yaw = GetYPR()
    local rise = GetShootAngle() * math.pi / 2
    local speed = GetWeaponParam(0) / 60
    shot = Effect("Shot", x, y + 1.0, z, yaw, rise, 0)
    SetEffectParam(shot, "vx", math.cos(yaw) * math.cos(rise) * speed)
    SetEffectParam(shot, "vy", math.sin(rise) * speed)
    SetEffectParam(shot, "vz", math.sin(yaw) * math.cos(rise) * speed)
    -- Each weapon further down the list strikes harder, and a gathered charge adds to it.
    SetEffectParam(shot, "Attack", 10 + 2 * GetShootType() + math.floor(GetShootCharge() / 6))
    SetShootCharge(0)
  end
  -- She holds her aim while the shot flies slower than a walk (a shot spent early frees her).
  if Counter >= 12 or (Counter > 1 and shot and GetEffectParam(shot, "vx") == 0 and GetEffectParam(shot, "vz") == 0) then
    State = ST_STAND
    Counter = 0
  end
end

-- Guarding while B is held: blows are halved and barely move her.
function state_4()
  Counter = Counter + 1
  SetVel(0, select(2, GetVel()), 0)
  SetAnime(0, "Stand", 0)
  if Counter == 1 then
    SetGuardMode(1)
    SESys(4)
  end
  if DownB == 0 then
    SetGuardMode(0)
    SetGuardForbidden(40)
    State = ST_STAND
    Counter = 0
  end
end

-- A quick step aside along the stick, untouchable while it lasts.
function state_5()
  Counter = Counter + 1
  if Counter == 1 then
    AddQuickCounter()
    SetInvincibleCounter(16)
    SetYPR(StickAngle, 0, 0)
    -- About two units aside: the push fades by a fifth a frame.
    local push = GetBootsParam(1) * 30
    SetAcc(math.cos(StickAngle) * push, 0, math.sin(StickAngle) * push)
  end
  SetAnime(0, "Run", Counter * 2)
  local ax, _, az = GetAcc()
  SetVel(ax / 60, select(2, GetVel()), az / 60)
  if Counter >= 12 then
    SetAcc(0, 0, 0)
    SetGuardForbidden(40)
    State = ST_STAND
    Counter = 0
  end
end

-- The spin: the weapon drawn and swung round her once, every striking box live.
function state_6()
  Counter = Counter + 1
  if Counter == 1 then
    ViewWeapon(1)
    ResetAttackOBB(0)
    SetBlur(1, 255, 200, 120)
    SE(1)
  end
  local yaw = GetDestYPR()
  SetYPR(yaw + 0.5, 0, 0)
  SetAnime(0, "Attack1", 12)
  SetAttack(Counter < 24 and 16 or 0, 1.2)
  if Counter >= 30 then
    SetAttackOBB("Spine")
    endSwing()
  end
end

function state_80()
  Counter = Counter + 1
  SetAttack(0, 0)
  SetBlur(0, 0, 0, 0)
  ViewWeapon(0)
  SetGuardMode(0)
  SetBreath(1)
  SetAnimeWeight(1, "Run", 0, 0)
  SetAnime(0, "Damage", Counter)
  if Counter >= 30 then
    State = ST_STAND
    Counter = 0
  end
end

function state_90()
  Counter = Counter + 1
  SetAttack(0, 0)
  ViewWeapon(0)
  SetAnime(0, DEAD_MOTION, math.min(Counter, 120))
end

-- Dropped out of the stage: her cry as she falls, while the stage fades out to the retry.
function state_91()
  Counter = Counter + 1
  if Counter == 1 then
    Voice(1)
  end
  SetAnime(0, FALL_MOTION, Counter)
end
