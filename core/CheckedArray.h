// Fixed-range arrays whose every index is checked: a bad index is a reported failure, never a stray access.
#pragma once

#include "core/Failure.h"

#include <array>
#include <cstddef>

// One dimension with the inclusive index range lo..hi, allocated whole and zero-filled.
template <typename T, int Lo, int Hi>
class CheckedArray {
public:
    static_assert(Lo <= Hi);
    static constexpr int kLow = Lo;
    static constexpr int kHigh = Hi;

    explicit CheckedArray(const char* name) : m_name(name) {}

    T& operator[](int i) { return m_items[checked(i)]; }
    const T& operator[](int i) const { return m_items[checked(i)]; }

    // Without the check, for a loop that has proved the index in range before it runs (the
    // search, from its table of what each orientation can reach). Anything else uses [].
    T& uncheckedAt(int i) { return m_items[static_cast<std::size_t>(i - Lo)]; }
    const T& uncheckedAt(int i) const { return m_items[static_cast<std::size_t>(i - Lo)]; }

    const char* name() const { return m_name; }

private:
    std::size_t checked(int i) const
    {
        if (i < Lo || i > Hi) [[unlikely]]
            throwIndexFailure(m_name, i, Lo, Hi);
        return static_cast<std::size_t>(i - Lo);
    }

    const char* m_name;
    std::array<T, Hi - Lo + 1> m_items{};
};

// Two dimensions, indexed as a[i][j]; the first index is checked before the second is read.
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class CheckedArray2 {
public:
    static_assert(Lo1 <= Hi1 && Lo2 <= Hi2);
    static constexpr int kLow1 = Lo1;
    static constexpr int kHigh1 = Hi1;
    static constexpr int kLow2 = Lo2;
    static constexpr int kHigh2 = Hi2;

    template <typename Cell>
    class Row {
    public:
        Cell& operator[](int j) const
        {
            if (j < Lo2 || j > Hi2) [[unlikely]]
                throwIndexFailure2(m_name, m_i, j, Lo2, Hi2);
            return m_cells[j - Lo2];
        }

    private:
        friend class CheckedArray2;
        Row(Cell* cells, const char* name, int i) : m_cells(cells), m_name(name), m_i(i) {}
        Cell* m_cells;
        const char* m_name;
        int m_i;
    };

    explicit CheckedArray2(const char* name) : m_name(name) {}

    Row<T> operator[](int i) { return Row<T>(m_rows[checked(i)].data(), m_name, i); }
    Row<const T> operator[](int i) const { return Row<const T>(m_rows[checked(i)].data(), m_name, i); }

    // Without the checks, as for CheckedArray::uncheckedAt.
    T& uncheckedAt(int i, int j)
    {
        return m_rows[static_cast<std::size_t>(i - Lo1)][static_cast<std::size_t>(j - Lo2)];
    }
    const T& uncheckedAt(int i, int j) const
    {
        return m_rows[static_cast<std::size_t>(i - Lo1)][static_cast<std::size_t>(j - Lo2)];
    }

    // Row i whole, unchecked, by value: for a loop that reads all of a row it has proved in range.
    std::array<T, Hi2 - Lo2 + 1> uncheckedRow(int i) const { return m_rows[static_cast<std::size_t>(i - Lo1)]; }

    const char* name() const { return m_name; }

private:
    std::size_t checked(int i) const
    {
        if (i < Lo1 || i > Hi1) [[unlikely]]
            throwIndexFailure(m_name, i, Lo1, Hi1);
        return static_cast<std::size_t>(i - Lo1);
    }

    const char* m_name;
    std::array<std::array<T, Hi2 - Lo2 + 1>, Hi1 - Lo1 + 1> m_rows{};
};
