#pragma once

/// Makes one call of the C allocator fail on this thread: the one after `successes` others. The program links
/// failing_heap for it.
class FailingHeap {
public:
    explicit FailingHeap(int successes = 0);
    FailingHeap(const FailingHeap&) = delete;
    FailingHeap& operator=(const FailingHeap&) = delete;
    ~FailingHeap();

    bool HasFailed() const;
};
