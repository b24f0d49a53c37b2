-- A shock wave along the ground: a fading ring that grows and strikes the heroine standing on
-- its front.

function Init()
  LoadTexture(0, "Ring")
end

function Proc()
  Counter = Counter + 1
  local radius = Counter * 0.08
  SetBulletInfo(PosX, PosY, PosZ, 0, 0, 0, 8, 0.8, 4)
  CollisionCylinder(1, radius, 0.4, 0.5)
  if Counter >= 60 then State = 1 end
end

function Draw()
  local radius = Counter * 0.08
  local a = 255 - Counter * 4
  DrawFrustum(PosX, PosY + 0.2, PosZ, 0, 0, 0, radius, radius + 0.4, 0.4, 32, 0, 2, 0, 0, 63, 63, a, 255, 200, 120, 1)
end
