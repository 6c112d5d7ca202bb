/*
 * Keeps one row of values per bank, with one index, snapshotIndex, doubling as the bank selector.
 * Plain writes go to the selected bank; a read with a bad index gives 0, and one with a bad bank
 * falls back on the selected bank.
 */
#include "core/SnapshotBank.h"
#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"
#include <cmath>

SnapshotBank::SnapshotBank (KvParamsManager& o) : owner (o) {}

void SnapshotBank::setValue (int index, float value)
{
    if (index == snapshotIndex)
    {
        // Clamped, then truncated: 7.9 selects bank 7, 40 selects 31, and NaN or infinity selects
        // 0.
        currentBank = std::isfinite (value) ? (int) juce::jlimit (0.0f, (float) (numBanks - 1), value) : 0;
        // Stored in every bank, so the selector reads the same whichever bank is current.
        setValueInAllBanks (snapshotIndex, value);
        return;
    }

    if (isValueIndex (index))
        banks[(size_t) currentBank][(size_t) index] = value;
}

float SnapshotBank::getBankValue (int index, int bank) const
{
    if (! isValueIndex (index))
        return 0.0f;

    return banks[(size_t) (isBank (bank) ? bank : currentBank)][(size_t) index];
}

// Out-of-range indices or banks are never written: a damaged state must not reach
// memory outside the banks.
void SnapshotBank::setBankValue (int index, float value, int bank)
{
    // Writing snapshotIndex here stores the number but selects no bank.
    if (isValueIndex (index) && isBank (bank))
        banks[(size_t) bank][(size_t) index] = value;
}

void SnapshotBank::setValueInAllBanks (int index, float value)
{
    if (! isValueIndex (index))
        return;

    for (auto& bank : banks)
        bank[(size_t) index] = value;
}

float SnapshotBank::getClipboardValue (int index) const
{
    return isValueIndex (index) ? clipboard[(size_t) index] : 0.0f;
}

void SnapshotBank::copyToClipboard()
{
    // Read through the owner, not from the banks.
    for (int i = 0; i < numValues; ++i)
        clipboard[(size_t) i] = owner.getAutomatableParam (i);

    clipboardValid = true;
    owner.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::CAN_PASTE, true);
}
