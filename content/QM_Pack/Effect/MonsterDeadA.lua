-- An enemy's end: a swelling sphere, a ring thrown outward, a ribbon of light spiralling up
-- and leaning toward the heroine (its ether goes to her), a flash and the afterimage while it
-- lasts. The ribbon's point list is made for each drawing and freed after it, so instances
-- drawn one after another share nothing and no list is left behind.

local points = 16

function Init()
  LoadTexture(0, "Glow")
  LoadTexture(1, "Ring")
end

-- How far the ribbon's top leans toward her (x and z), 0 when she is not there.
local function leanToHeroine(t)
  local seen, hx, _, hz = GetAgentPos(0)
  if seen ~= 1 then return 0, 0 end
  local fx, fz = hx - PosX, hz - PosZ
  local d = math.sqrt(fx * fx + fz * fz)
  if d < 0.01 then return 0, 0 end
  return fx / d * t, fz / d * t
end

function Proc()
  Counter = Counter + 1
  if Counter == 1 then
    Brightness(0.6)
    Blur(1)
  elseif Counter == 8 then
    Brightness(0)
  end
  if Counter >= 60 then
    Blur(0)
    State = 1
  end
end

function Draw()
  local t = Counter / 60
  local a = math.floor(255 * (1 - t))
  DrawSphere(PosX, PosY, PosZ, Counter * 0.05, 0, 0, 0.3 + t * 1.2, 12, 8, 0, 0, 0, 0, 63, 63, a, 255, 220, 160, 1)
  DrawFrustum(PosX, PosY, PosZ, 0, 0, 0, t * 3, t * 3 + 0.6, 0.3, 32, 1, 2, 0, 0, 63, 63, a, 255, 160, 80, 1)
  local ribbon = CreateVList(points)
  if ribbon == 0 then return end
  local lx, lz = leanToHeroine(t)
  for i = 0, points - 1 do
    local k = i / (points - 1)
    local angle = k * 6 + Counter * 0.2
    SetVList(ribbon, i, math.cos(angle) * 0.8 + lx * k, k * 2.5 * t, math.sin(angle) * 0.8 + lz * k, a, 255, 255, 180)
  end
  DrawVList(ribbon, points, PosX, PosY, PosZ, 0, 0, 0, 0.2, 0, 1, 0, 0, 63, 63, 1)
  DeleteVList(ribbon)
end
