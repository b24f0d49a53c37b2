-- An enemy's end: a swelling sphere, a ring thrown outward, a ribbon of light spiralling up, a
-- flash and the afterimage while it lasts.

local ribbon = 0
local points = 16

function Init()
  LoadTexture(0, "Glow")
  LoadTexture(1, "Ring")
  ribbon = CreateVList(points)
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
  for i = 0, points - 1 do
    local k = i / (points - 1)
    local angle = k * 6 + Counter * 0.2
    SetVList(ribbon, i, math.cos(angle) * 0.8, k * 2.5 * t, math.sin(angle) * 0.8, a, 255, 255, 180)
  end
  DrawVList(ribbon, points, PosX, PosY, PosZ, 0, 0, 0, 0.2, 0, 1, 0, 0, 63, 63, 1)
end
