#pragma once

#include <array>
#include <utility>

class KvParamsManager;

/**
    The 32 snapshots of the 86 automatable values (plain units) and the clipboard.

    A plain record embedded in the product's store. Message thread, except that a state
    load may fill the banks on the host's thread while the store holds host writes back.
*/
class SnapshotBank
{
public:
    static constexpr int numBanks = 32;
    static constexpr int numValues = 86;
    static constexpr int snapshotIndex = 85;

    using Banks = std::array<std::array<float, numValues>, numBanks>;

    explicit SnapshotBank (KvParamsManager& owner);

    void setValue (int index, float value);
    float getBankValue (int index, int bank) const;
    void setBankValue (int index, float value, int bank);
    void setValueInAllBanks (int index, float value);

    float getClipboardValue (int index) const;
    void copyToClipboard();
    bool isClipboardValid() const noexcept      { return clipboardValid; }

    /** All 32 banks at once, for undoing a whole-state load. Swapping leaves the selected
        bank as it was: writing SNAPSHOT selects another. */
    const Banks& getAllBanks() const noexcept   { return banks; }
    void swapAllBanks (Banks& other) noexcept   { std::swap (banks, other); }

    int getCurrentBank() const noexcept         { return currentBank; }

private:
    static bool isValueIndex (int index) noexcept   { return index >= 0 && index < numValues; }
    static bool isBank (int bank) noexcept          { return bank >= 0 && bank < numBanks; }

    KvParamsManager& owner;
    std::array<float, numValues> clipboard {};
    Banks banks {};
    bool clipboardValid = false;
    int currentBank = 0;
};
