"""What the buffers of the calls and the notifications hold. docs/protocol.md has the grammar."""

import io
import struct
from dataclasses import dataclass, field
from typing import Callable, NamedTuple
from uuid import UUID

NULL = UUID(int=0)
AT_END = -1
(I32, U32, F64, STRING, REFERENCE, GUID, BLOB,
 I32_ARRAY, U32_ARRAY, F64_ARRAY, STRING_ARRAY, REFERENCE_ARRAY, GUID_ARRAY) = range(1, 14)


@dataclass
class Add:
    class_id: UUID
    id: UUID
    flag: int = 0


@dataclass
class AddChild:
    parent: UUID
    id: UUID
    path: list  # of (attribute, position)


@dataclass
class Remove:
    id: UUID
    class_id: UUID
    last_result: int = 0


@dataclass
class Modify:
    id: UUID
    class_id: UUID
    last_result: int = 0
    out_value: int = 0
    flag: int = 0
    values: dict = field(default_factory=dict)  # attribute: (type, payload)


@dataclass
class ChangeList:
    version: int = 1
    number: int = 0
    group: str = ""
    source_kind: int = 1
    source_id: UUID = NULL
    source_name: str = ""
    added: list = field(default_factory=list)
    children: list = field(default_factory=list)
    modified: list = field(default_factory=list)
    removed: list = field(default_factory=list)
    nested: list = field(default_factory=list)

    def __bytes__(self):
        return change_list.write(self)


class Format(NamedTuple):
    write: Callable  # value -> bytes
    read: Callable  # stream -> value

    def parse(self, data):
        stream = io.BytesIO(data)
        value = self.read(stream)
        assert not stream.read(), "bytes are left over"
        return value


def take(stream, size):
    data = stream.read(size)
    assert len(data) == size, "the buffer ends early"
    return data


def number(code):
    form = struct.Struct(code)
    return Format(form.pack, lambda stream: form.unpack(take(stream, form.size))[0])


def array(item):
    return Format(lambda items: u32.write(len(items)) + b"".join(map(item.write, items)),
                  lambda stream: [item.read(stream) for _ in range(u32.read(stream))])


def sequence(*parts):
    return Format(lambda values: b"".join(part.write(value) for part, value in zip(parts, values, strict=True)),
                  lambda stream: tuple(part.read(stream) for part in parts))


def converted(form, before_writing, after_reading):
    return Format(lambda value: form.write(before_writing(value)), lambda stream: after_reading(form.read(stream)))


def record(kind, *parts):
    return converted(sequence(*parts), lambda value: vars(value).values(), lambda values: kind(*values))


def section(tag, body):
    def untagged(entry):
        assert entry[0] == tag
        return entry[1]

    return array(converted(sequence(u32, body), lambda value: (tag, value), untagged))


def counted_bytes(unit):
    return Format(lambda data: u32.write(len(data) // unit) + data,
                  lambda stream: take(stream, unit * u32.read(stream)))


def read_value(stream):
    kind = byte.read(stream)
    return kind, payloads[kind].read(stream)


byte, i32, u32, f64 = map(number, ("B", "<i", "<I", "<d"))
guid = Format(lambda value: value.bytes_le, lambda stream: UUID(bytes_le=take(stream, 16)))
blob = counted_bytes(1)
string = converted(counted_bytes(2), lambda text: text.encode("utf-16le"), lambda data: data.decode("utf-16le"))

# An element of a reference array is given by its ID alone.
array_reference = converted(sequence(guid, guid, i32), lambda target: (target, NULL, 0), lambda parts: parts[0])
payloads = {I32: i32, U32: u32, F64: f64, STRING: string, REFERENCE: guid, GUID: guid, BLOB: blob,
            I32_ARRAY: array(i32), U32_ARRAY: array(u32), F64_ARRAY: array(f64), STRING_ARRAY: array(string),
            REFERENCE_ARRAY: array(array_reference), GUID_ARRAY: array(guid)}
typed_value = Format(lambda value: byte.write(value[0]) + payloads[value[0]].write(value[1]), read_value)
attribute_values = converted(array(sequence(u32, typed_value)), dict.items, dict)

change_list = record(
    ChangeList, u32, u32, string, u32, guid, string,
    section(0, record(Add, guid, guid, u32)),
    section(1, record(AddChild, guid, guid, array(sequence(u32, i32)))),
    section(3, record(Modify, guid, guid, i32, u32, u32, attribute_values)),
    section(2, record(Remove, guid, guid, i32)),
    section(4, Format(bytes, lambda stream: change_list.read(stream))))


@dataclass
class Object:
    id: UUID
    class_id: UUID
    number: int = field(compare=False)
    values: dict


@dataclass
class Class:
    id: UUID
    dictionary: UUID
    name: str
    attributes: list  # of (attribute, type, name)


# The reference store's persisted forms.
stored_object = record(Object, guid, guid, i32, attribute_values)
stored_class = record(Class, guid, guid, string, array(sequence(u32, byte, string)))


def query(class_id, *conditions, any_of=False, exact=True):
    """A condition is (attribute, type, payload)."""
    data = sequence(i32, guid, i32, i32, u32).write((1, class_id, 0, any_of, len(conditions)))
    for attribute, kind, payload in conditions:
        data += u32.write(attribute) + byte.write(kind)
        data += (i32.write(not exact) if kind == STRING else b"") + payloads[kind].write(payload)
    return data


def object_table(data, count):
    """For each entry an Object, the ID of one that the client already holds, or None."""
    held = 1 << 31
    entries, area = struct.unpack_from(f"<{count}I", data), data[4 * count:]
    offsets = [entry & ~held for entry in entries] + [len(area)]
    assert offsets[0] == 0
    return [(guid if entry & held else stored_object).parse(area[start:end]) if start != end else None
            for entry, start, end in zip(entries, offsets, offsets[1:])]


def enumerator_records(data):
    stream, objects = io.BytesIO(data), []
    while length := stream.read(4):
        objects.append(stored_object.parse(take(stream, int.from_bytes(length, "big"))))
    return objects
