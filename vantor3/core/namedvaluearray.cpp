/*
 * Keeps the element pointer and the count in step, so the index tests in the getters hold.
 */
#include "vantor3/core/namedvaluearray.h"

void NamedValueArray::AllocateElements(int count)
{
    // Freed first, so a count of 0 or below, or a failed allocation, leaves an empty table.
    FreeElements();
    if (count <= 0)
        return;
    m_elements = std::make_unique<Element[]>(static_cast<std::size_t>(count));
    m_count = count;
}

void NamedValueArray::FreeElements()
{
    m_elements.reset();
    m_count = 0;
}

std::string NamedValueArray::GetNameAt(int i) const
{
    if (!m_elements || i < 0 || i >= m_count)
        return {};
    return m_elements[i].name;
}

std::string NamedValueArray::GetValueAt(int i) const
{
    if (!m_elements || i < 0 || i >= m_count)
        return {};
    return m_elements[i].value;
}
