#pragma once

#include "ku/qlb/String.h"
#include "source/Common/zcsTypes.h"

class CzcsSentIndex;

/// What a client context needs of the context manager. A context calls it only while it holds no lock of its own.
class IzcsContextOwner {
public:
    /// Queues a copy of a saved change list for every client, or for every client of another name.
    virtual HRESULT NotifyChanges(const ku::qlb::String& clientName, u32 size, const u8* data,
                                  BOOL excludeOriginator) = 0;

    /// Makes every context forget the object at the next ForgetQueuedObjects, or before the next notification is
    /// delivered, whichever comes first.
    virtual HRESULT QueueRemoveObjectID(zcsID id) = 0;

    /// Whether the ID is one of those that clients keep for themselves, and are never served from here.
    virtual HRESULT IsRemoteCategoryID(const zcsID& id, bool* found) = 0;

    virtual HRESULT NotifyClientClosed(const ku::qlb::String& clientName) = 0;

    /// Makes every context that holds one of the objects queued so far forget them before it returns. A write calls it
    /// once the store has made its changes and before it answers, whatever it can save or send.
    virtual HRESULT ForgetQueuedObjects() = 0;

    /// Where the contexts note the objects that they hold. It outlives them.
    virtual CzcsSentIndex& SentIndex() = 0;

protected:
    ~IzcsContextOwner() = default;
};
