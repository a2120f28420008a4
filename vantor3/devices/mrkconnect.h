// CMrkConnect: an ordered list of marker connections, named lines between two tracked markers
// with a colour, that the 3D view and the processors' 2D drawings draw between marker positions.
// The 3D reconstruction owns one list and every source processor its own. The list position is
// the index of every operation; callers pass 0 .. GetCount() - 1 (indexes are not range-tested).
//
// Threads: belongs to its owner's thread (the UI thread edits, the owner's drawing reads under
// the owner's lock); no locking of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MarkerConnection {
    std::int32_t id = 0;
    std::string name;
    std::int32_t marker1 = -1;
    std::int32_t marker2 = -1;
    std::uint8_t colorBytes[4] = {0, 255, 0, 255};          // blue, green, red, alpha
    double colorDoubles[4] = {0.0, 255.0, 0.0, 0.0};        // blue, green, red (0..255), 0
    float colorFloats[3] = {0.0f, 1.0f, 0.0f};              // red, green, blue (0..1)
};

class CMrkConnect {
public:
    CMrkConnect() = default;
    virtual ~CMrkConnect() = default;
    CMrkConnect(const CMrkConnect&) = delete;
    CMrkConnect& operator=(const CMrkConnect&) = delete;

    // Appends a green connection with no name and no markers; its id is the last connection's
    // id + 1, or 0 in an empty list.
    void AddConnection();
    // Deletes connection index and closes the gap; the other ids stay as they are.
    void RemoveConnection(int index);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(items_.size()); }

    int GetConnectionId(int index) const { return items_[index]->id; }
    // Refuses (false, the id unchanged) an id that is no plausible index (plausible::Index), so
    // that the next AddConnection's id + 1 stays defined.
    bool SetConnectionId(int index, int id);
    std::string GetConnectionName(int index) const { return items_[index]->name; }
    void SetConnectionName(int index, const std::string& name) { items_[index]->name = name; }
    int GetConnectionMarker1(int index) const { return items_[index]->marker1; }
    void SetConnectionMarker1(int index, int marker) { items_[index]->marker1 = marker; }
    int GetConnectionMarker2(int index) const { return items_[index]->marker2; }
    void SetConnectionMarker2(int index, int marker) { items_[index]->marker2 = marker; }

    // The byte form: red, green and blue.
    void GetConnectionColor(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
    // Writes all three colour forms together (alpha 255, the fourth double 0).
    void SetConnectionColor(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // The 0..1 form.
    float GetConnectionRed(int index) const { return items_[index]->colorFloats[0]; }
    float GetConnectionGreen(int index) const { return items_[index]->colorFloats[1]; }
    float GetConnectionBlue(int index) const { return items_[index]->colorFloats[2]; }

    const MarkerConnection& GetConnection(int index) const { return *items_[index]; }

private:
    std::vector<std::unique_ptr<MarkerConnection>> items_;
};
