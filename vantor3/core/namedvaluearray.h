// A named value with a table of elements: QVX_TrigBox keeps its box information in one (name =
// the box's part number, value = the LED scale value, elements = the LED table).
//
// Not thread-safe; the owner's lock guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class NamedValueArray {
public:
    // One element of the table, fields in their fixed order.
    struct Element {
        double first = 0.0;
        double second = 0.0;
        std::int32_t index = -1;
        std::string name;
        std::string value;
        std::uint8_t flag = 0;
        double coefficients[4] = {0.0, 0.0, 0.0, 0.0};
        std::uint32_t words[3] = {0, 0, 0};
    };

    NamedValueArray() = default;
    NamedValueArray(const NamedValueArray&) = delete;
    NamedValueArray& operator=(const NamedValueArray&) = delete;

    std::string name;
    double value = -1.0;
    std::uint8_t flag = 1;

    // Replaces the element table by count freshly constructed elements (none for count <= 0).
    void AllocateElements(int count);
    // Destroys the element table; the record then has no elements.
    void FreeElements();
    bool HasElements() const { return m_elements != nullptr; }
    int GetCount() const { return m_count; }

    // Element i; i must be below GetCount().
    Element& At(int i) { return m_elements[i]; }
    const Element& At(int i) const { return m_elements[i]; }

    // Copies of element i's name and value texts; empty when there is no element i.
    std::string GetNameAt(int i) const;
    std::string GetValueAt(int i) const;

private:
    std::unique_ptr<Element[]> m_elements;
    int m_count = 0;
};
