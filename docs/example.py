"""One client commits a device, and another is told. Arguments: the server's three ports, unless they are the usual."""

import sys
from pathlib import Path
from uuid import UUID, uuid4

sys.path += [str(Path(__file__).resolve().parents[1] / folder) for folder in ("tests/wire", "tests/support")]
from client import Client, Endpoints
from formats import STRING, Add, ChangeList, Modify

DEVICE = UUID("000000C1-0000-0000-0000-000000000000")  # a class of the sample dictionary
NAME = 1  # one of its attributes

server = Endpoints(*map(int, sys.argv[1:]))
alice, bob = Client("alice", server), Client("bob", server)
notifications = bob.listen()

device = uuid4()
alice.commit(ChangeList(added=[Add(DEVICE, device)],
                        modified=[Modify(device, DEVICE, values={NAME: (STRING, "Thermometer")})]))
print("alice committed a new device")

changes = notifications.receive()
print(f"bob was told: {len(changes.added)} object added, {len(changes.modified)} modified")
_, name = bob.get(changes.added[0].id).values[NAME]
print(f"bob reads its name: {name}")
