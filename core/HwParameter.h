#pragma once

/**
    Base of every hardware mirror of a stored value. A write whose source is one of these
    came from the unit; the channel linkers tell such writes apart by this type, which is
    why it lives with the store rather than with the hardware link.

    Threads: none of its own.
*/
class HwParameter
{
public:
    virtual ~HwParameter() = default;
};
