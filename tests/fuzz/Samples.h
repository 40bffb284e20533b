// Well-formed change lists and queries over the dictionary of all types.
#pragma once

#include "tests/client/Forms.h"

constexpr zcsID kAllTypesDictionary = zcsGuid("{000000D2-0000-0000-0000-000000000000}");
constexpr zcsID kEverythingClass = zcsGuid("{000000CA-0000-0000-0000-000000000000}");
constexpr zcsID kNodeClass = zcsGuid("{000000CB-0000-0000-0000-000000000000}");
constexpr u32 kReferenceAttribute = 5;
constexpr u32 kChildrenAttribute = 12;

constexpr zcsID kEverything = client::ObjectID(1);
constexpr zcsID kNode = client::ObjectID(2);

/// Adds those two objects, and gives the first a value of each type.
Bytes FirstList();

/// Lists that a store takes once it has committed the first.
std::vector<Bytes> LaterLists();

std::vector<Bytes> Queries();
