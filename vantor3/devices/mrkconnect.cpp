/*
 * Keeps the marker connections in list order, addressed by position, and holds the three stored
 * colour forms of a connection in step.
 */
#include "vantor3/devices/mrkconnect.h"

#include "vantor3/core/plausible.h"

void CMrkConnect::AddConnection()
{
    auto item = std::make_unique<MarkerConnection>();
    // Only the last entry counts, so an id can come back: after ids 0, 1, 2, removing the last one
    // gives the next connection id 2 again.
    item->id = items_.empty() ? 0 : items_.back()->id + 1;
    items_.push_back(std::move(item));
}

bool CMrkConnect::SetConnectionId(int index, int id)
{
    if (!plausible::Index(id))
        return false;
    items_[index]->id = id;
    return true;
}

void CMrkConnect::RemoveConnection(int index)
{
    items_.erase(items_.begin() + index);
}

void CMrkConnect::RemoveAll()
{
    items_.clear();
}

void CMrkConnect::GetConnectionColor(int index, std::uint8_t& red, std::uint8_t& green,
                                     std::uint8_t& blue) const
{
    const MarkerConnection& c = *items_[index];
    blue = c.colorBytes[0];
    green = c.colorBytes[1];
    red = c.colorBytes[2];
}

void CMrkConnect::SetConnectionColor(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    MarkerConnection& c = *items_[index];
    c.colorBytes[0] = blue;
    c.colorBytes[1] = green;
    c.colorBytes[2] = red;
    c.colorBytes[3] = 255;
    // Unlike the floats below, the doubles keep blue first and stay unscaled: red 51 becomes 51.0
    // in colorDoubles[2] but 0.2 in colorFloats[0].
    c.colorDoubles[0] = blue;
    c.colorDoubles[1] = green;
    c.colorDoubles[2] = red;
    c.colorDoubles[3] = 0.0;
    c.colorFloats[0] = static_cast<float>(red) / 255.0f;
    c.colorFloats[1] = static_cast<float>(green) / 255.0f;
    c.colorFloats[2] = static_cast<float>(blue) / 255.0f;
}
