// Whether an enemy's cloth is worth simulating this frame: only while the enemy may be on the
// screen and near enough for its cloth to be seen moving. A cloth out of sight is suspended and
// its mesh drawn skinned; it resumes at rest where the body is when it comes into sight.
#pragma once

// True when a body within a small radius of the point may be seen by the stage camera; true as
// well when there is no stage or graphics to judge by.
bool ClothInSight(const float point[3]);
