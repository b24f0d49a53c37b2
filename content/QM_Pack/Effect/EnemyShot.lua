-- A shot of an enemy: a spinning block of light that flies along its yaw, rising or falling
-- toward the heroine's chest as she stood when it was thrown, and strikes her through an
-- oriented box. While she still flashes from a hit it passes through her.

-- The steepest rise or fall a frame.
local maxRise = 0.03

function Init()
  LoadTexture(0, "Glow")
end

-- The rise a frame that takes the shot to her aim point; none while she may not be aimed at.
local function riseToHeroine()
  local seen, hx, hy, hz = GetAgentPosEx(0)
  if seen ~= 1 then return 0 end
  local fx, fz = hx - PosX, hz - PosZ
  local d = math.sqrt(fx * fx + fz * fz)
  if d < 0.5 then return 0 end
  return math.max(-maxRise, math.min(maxRise, (hy - PosY) / d * 0.12))
end

function Proc()
  Counter = Counter + 1
  if Counter == 1 then SetParam("Rise", riseToHeroine()) end
  local dx, _, dz = Vec3RotYPR(0.12, 0, 0, -Yaw, 0, 0)
  local dy = GetParam("Rise")
  PosX, PosY, PosZ = PosX + dx, PosY + dy, PosZ + dz
  Roll = Roll + 0.3
  SetBulletInfo(PosX, PosY, PosZ, dx, dy, dz, 6, 0.4, 3)
  local hit = 0
  local _, damaged = GetAgentDamaged(0)
  if damaged ~= 1 then hit = CollisionBox(1, 0.4, 0.4, 0.4, Yaw, 0, Roll) end
  if hit ~= 0 or Counter >= 120 then State = 1 end
end

function Draw()
  DrawBillboard(PosX, PosY, PosZ, Roll, 0.7, 0.7, 0, 0, 0, 63, 63, 255, 255, 90, 60, 1, 1)
end
