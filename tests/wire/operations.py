"""The 31 operations, in impacket's NDR classes. Nothing here comes from idl/, so that each checks the other."""

from types import SimpleNamespace
from typing import Callable, NamedTuple
from uuid import UUID

from impacket.dcerpc.v5 import dtypes, ndr

BOOTSTRAP_INTERFACE = "f52d0817-1176-427c-9637-ae177aebd682", "1.0"
MAIN_INTERFACE = "158513d1-adcb-11d3-aa08-005004d131ee", "1.0"


class ContextHandle(ndr.NDRSTRUCT):
    structure = (("Data", "20s=b''"),)

    def getAlignment(self):
        return 4


class Dependency(ndr.NDRSTRUCT):
    structure = (("id", dtypes.GUID), ("version", ndr.NDRLONG), ("revision", ndr.NDRLONG))


class ByteArray(ndr.NDRUniConformantArray):
    """Moves its elements in one piece; one at a time, a megabyte would take minutes."""

    def pack(self, name, *_):
        self.setArraySize(len(self.fields[name]))
        return self.fields[name]

    def unpack(self, name, _, data, offset=0):
        self.fields[name] = data[offset:offset + self.getArraySize()]
        return self.getArraySize()


def array_of(item, base=ndr.NDRUniConformantArray):
    return type("Array", (base,), {"item": item})


def as_is(value):
    return value


class Kind(NamedTuple):
    """A kind of parameter: its NDR class, and the way between Python's values and that class's data."""
    ndr: type
    to_data: Callable = as_is
    from_data: Callable = as_is
    capacity: object = None  # a conformance that is not the length: a constant, or the parameter that holds it
    size_of: str = ""  # the array that this parameter counts


def size_of(name):
    return Kind(ndr.NDRULONG, size_of=name)


def allocated(kind):
    """An array that the server allocates; None stands for the null pointer."""
    return kind._replace(ndr=type("Pointer", (ndr.NDRPOINTER,), {"referent": (("Data", kind.ndr),)}))


def to_guids(ids):
    return [dtypes.GUID(each.bytes_le) for each in ids]


def from_guids(items):
    return [UUID(bytes_le=item["Data"]) for item in items]


def to_units(text):
    """Adds the terminator to a str. A list of units goes as it is."""
    if isinstance(text, list):
        return text
    data = (text + "\0").encode("utf-16le")
    return [int.from_bytes(data[at:at + 2], "little") for at in range(0, len(data), 2)]


def from_dependencies(items):
    return [(UUID(bytes_le=item["id"]), item["version"], item["revision"]) for item in items]


Number = Kind(ndr.NDRULONG)
Signed = Kind(ndr.NDRLONG)
Handle = Kind(ContextHandle)
ID = Kind(dtypes.GUID, lambda value: value.bytes_le)
Bytes = Kind(ByteArray, bytes)
IDs = Kind(array_of(dtypes.GUID), to_guids, from_guids)
VaryingIDs = Kind(array_of(dtypes.GUID, ndr.NDRUniConformantVaryingArray), to_guids, from_guids, capacity="count")
Units = Kind(array_of("<H"), to_units)
String = Kind(array_of("<H", ndr.NDRUniConformantVaryingArray), to_units)
Buffer = allocated(Bytes)
Dependencies = allocated(Kind(array_of(Dependency), from_data=from_dependencies))


def new_call(parameters):
    structure = tuple((name, kind.ndr) for name, kind in parameters.items())
    return type("Call", (ndr.NDRCALL,), {"structure": structure})()


class Operation:
    def __init__(self, number, request, reply=None):
        self.number = number
        self.request = request
        self.reply = (reply or {}) | {"result": Number}

    def encode(self, arguments):
        """A size that is not given is that of its array."""
        data = {name: kind.to_data(arguments[name]) for name, kind in self.request.items() if name in arguments}
        call = new_call(self.request)
        for name, kind in self.request.items():
            call.fields[name]["Data"] = data[name] if name in data else len(data[kind.size_of])
            if kind.capacity:
                call.fields[name].fields["MaximumCount"] = data.get(kind.capacity, kind.capacity)
        return call.getData()

    def decode(self, body):
        call, reply = new_call(self.reply), {}
        assert call.fromString(body) == len(body), "the reply is not as long as its parameters"
        for name, kind in self.reply.items():
            item = call.fields[name]
            is_null = item.fields.get("ReferentID") == 0
            reply[name] = None if is_null else kind.from_data(item["Data"])
        for name, kind in self.reply.items():
            assert not kind.size_of or reply[name] == len(reply[kind.size_of] or ()), f"{name} is not its array's size"
        return SimpleNamespace(**reply)


CONTEXT = dict(context=Handle)
ENUMERATOR = dict(enumerator=Handle)
USER = dict(CONTEXT, identity=Number)
GROUP = dict(groupNameSize=size_of("groupName"), groupName=String)
FILE = dict(filenameSize=size_of("filename"), filename=Units)
ID_LIST = dict(count=size_of("ids"), ids=IDs)
QUERY = dict(querySize=size_of("query"), query=Bytes)
ATTRIBUTE = dict(USER, objectNumber=Signed, objectID=ID, classID=ID, attribute=Number)
EXPERTS = dict(USER, **ID_LIST, userBufferSize=size_of("userBuffer"), userBuffer=Bytes)
TRANSACTION = dict(CONTEXT, processID=Number, threadID=Number, **GROUP)
EXPERT_NAME = dict(expertName=Units)
BUFFER = dict(buffer=Buffer, bufferSize=size_of("buffer"))
OBJECTS = dict(count=Number, **BUFFER)
CHANGES = dict(serverChanges=Buffer, serverChangesSize=size_of("serverChanges"), changeNumber=Number)

# By their names without "zcsRpc" or "zcsRpcServer". The first is the bootstrap interface's.
OPERATIONS = dict(
    GetVersion=Operation(0, dict(maxClientVersion=Number, minClientVersion=Number), dict(serverVersion=Number)),
    Create=Operation(0, dict(clientName=String._replace(capacity=39), mode=Number, clientVersion=Number),
                     dict(serverVersion=Number, **CONTEXT)),
    Destroy=Operation(1, CONTEXT, CONTEXT),
    RegisterUser=Operation(2, dict(CONTEXT, userID=ID, userNameSize=size_of("userName"), userName=String, **GROUP,
                                   flags=Number), dict(identity=Number, changeNumber=Number)),
    UnregisterUser=Operation(3, USER),
    GetClass=Operation(4, dict(USER, classID=ID), BUFFER),
    GetObject=Operation(5, dict(USER, objectID=ID), BUFFER),
    GetObjectsByClass=Operation(6, dict(USER, **ID_LIST, classIDs=IDs), BUFFER),
    GetReferences=Operation(7, ATTRIBUTE, OBJECTS),
    GetReference=Operation(8, ATTRIBUTE, BUFFER),
    CommitChanges=Operation(9, dict(USER, changesSize=size_of("changes"), changes=Bytes, returnChangedObjects=Number),
                            dict(CHANGES, **OBJECTS)),
    ExportToFile=Operation(10, dict(USER, **ID_LIST, **FILE)),
    ImportFromFile=Operation(11, dict(USER, **FILE), CHANGES),
    GetDictionaries=Operation(12, USER, dict(dependencies=Dependencies, count=size_of("dependencies"))),
    GetDictionaryClasses=Operation(13, dict(USER, dictionaryID=ID),
                                   dict(classIDs=allocated(IDs), count=size_of("classIDs"))),
    RunResourceExperts=Operation(14, EXPERTS, CHANGES),
    RunResourceExpertsForObjects=Operation(15, EXPERTS, CHANGES),
    GetWorkingSet=Operation(16, USER, OBJECTS),
    ClientBeginTransaction=Operation(17, TRANSACTION, dict(canTransact=Number, lastChangeNumber=Number)),
    ClientEndTransaction=Operation(18, TRANSACTION),
    EnumObjects=Operation(19, dict(USER, **QUERY), OBJECTS),
    EnumCreate=Operation(20, dict(USER, secondForm=Number, idsOnly=Number, **QUERY), ENUMERATOR),
    EnumDestroy=Operation(21, ENUMERATOR, ENUMERATOR),
    EnumNext=Operation(22, dict(ENUMERATOR, count=Number, ids=VaryingIDs),
                       dict(ids=VaryingIDs, fetched=size_of("ids"))),
    EnumNextObject=Operation(23, dict(ENUMERATOR, count=Number), OBJECTS),
    EnumSkip=Operation(24, dict(ENUMERATOR, count=Number)),
    EnumReset=Operation(25, ENUMERATOR),
    EnumClone=Operation(26, ENUMERATOR, ENUMERATOR),
    GetLastPastDueExpert=Operation(27, dict(CONTEXT, **EXPERT_NAME), EXPERT_NAME),
    GetCurrentExpert=Operation(28, dict(CONTEXT, **EXPERT_NAME), EXPERT_NAME),
    RefreshHook=Operation(29, CONTEXT),
)
