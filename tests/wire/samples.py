"""The classes of the sample dictionary, of tests/support/all-types.json and of the store itself."""

from uuid import UUID

import formats
from formats import STRING, Add, ChangeList, Modify


def numbered(number):
    """IDs sort by their numbers. Every field differs from its mirror image, so a wrong byte order shows."""
    return UUID(f"{number:08X}-0102-0304-0506-0708090A0B0C")


def dictionary_id(number):
    return UUID(f"{number:08X}-0000-0000-0000-000000000000")


SAMPLE, DEVICE, CHANNEL, ALL_TYPES, EVERYTHING, NODE = map(dictionary_id, (0xD1, 0xC1, 0xC2, 0xD2, 0xCA, 0xCB))
HOST_CLASS, HOST_EXPERT, HOST_OBJECT = (UUID(f"7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B0{n}") for n in (1, 2, 3))
UNKNOWN = numbered(0xBAD)

# Of a Device. An attribute of Everything has the number of its type, and so has one of Node.
NAME, CHANNELS = 1, 2


def every_type(target):
    payloads = {
        formats.I32: -2, formats.U32: 0x80000001, formats.F64: -1.5e300, STRING: "Grüße \U0001F600",
        formats.REFERENCE: target, formats.GUID: numbered(7), formats.BLOB: b"\0\1\2",
        formats.I32_ARRAY: [-1, 2], formats.U32_ARRAY: [0xFFFFFFFE], formats.F64_ARRAY: [0.1, 2.0],
        formats.STRING_ARRAY: ["a", ""], formats.REFERENCE_ARRAY: [target], formats.GUID_ARRAY: [numbered(8)]}
    return {kind: (kind, payload) for kind, payload in payloads.items()}


def new_object(object_id, class_id, values):
    return ChangeList(added=[Add(class_id, object_id)], modified=[Modify(object_id, class_id, values=values)])


def new_device(number, name="device"):
    return new_object(numbered(number), DEVICE, {NAME: (STRING, name)})


def renaming(number, name):
    return ChangeList(modified=[Modify(numbered(number), DEVICE, values={NAME: (STRING, name)})])
