#include "core/WholeStateChange.h"

void WholeStateChange::begin()
{
    if (depth.fetch_add (1) == 0 && listener != nullptr)
        listener->wholeStateChangeBegan();
}

void WholeStateChange::end()
{
    endOne();
}

void WholeStateChange::endWithBankApplication()
{
    if (isUnderWay())
        ++waitingForBank;
}

void WholeStateChange::bankApplied()
{
    for (auto waiting = std::exchange (waitingForBank, 0); waiting > 0; --waiting)
        endOne();
}

void WholeStateChange::endOne()
{
    // An end with nothing begun ends nothing (and leaves the next begin a beginning).
    if (! isUnderWay())
    {
        jassertfalse;
        return;
    }

    if (depth.fetch_sub (1) == 1 && listener != nullptr)
        listener->wholeStateChangeEnded();
}
