-- The spark where a blow lands: a flash, a glint pulled toward the camera and drawn over
-- whatever stands in front of it (the body that was struck), and a short broken ring turned to
-- the striker's yaw.

function Init()
  LoadTexture(0, "Spark")
  LoadTexture(1, "Ring")
end

function Proc()
  Counter = Counter + 1
  if Counter >= 12 then State = 1 end
end

function Draw()
  local a = 255 - Counter * 20
  local s = 0.4 + Counter * 0.1
  DrawBillboard(PosX, PosY, PosZ, Counter * 0.5, s, s, 0, 0, 0, 31, 31, a, 255, 255, 200, 1, 0)
  DrawBillboardEx(PosX, PosY, PosZ, 0, 0, -0.4, -Counter * 0.3, s * 0.5, s * 0.5, 0, 0, 0, 31, 31, a, 255, 255,
                  255, 1, 0)
  DrawFrustumEx(PosX, PosY, PosZ, Yaw, 0, 0, s, s * 1.3, 0.1, 8, 1, 1, 0, 0, 63, 63, a, 255, 180, 80, 1,
                -0.8, 0.8)
end
