#pragma once

// The details of an animation as JSON members of its `anims` record: frame rate, keyframes
// held, speeds, and the links with every target resolved.

#include <vector>

#include "anim/links.h"
#include "output.h"

std::vector<Field> LinkFields(const AnimationDetails& d);
