// The IDs under which clients keep categories of their own. To a client that asks for one, it does not exist here.
#pragma once

#include "source/Common/zcsTypes.h"

inline constexpr zcsID ZcRemoteCategory1ID = zcsGuid("{7C5A0001-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory2ID = zcsGuid("{7C5A0002-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory3ID = zcsGuid("{7C5A0003-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory4ID = zcsGuid("{7C5A0004-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory5ID = zcsGuid("{7C5A0005-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory6ID = zcsGuid("{7C5A0006-3E1B-4D6F-9A42-5B8C0D27E6F1}");
inline constexpr zcsID ZcRemoteCategory7ID = zcsGuid("{7C5A0007-3E1B-4D6F-9A42-5B8C0D27E6F1}");
