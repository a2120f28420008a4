// The texts of the event statistics table that depend only on an event and a few facts about its
// source: the Type, Condition, Object and Value cells, the combination texts and the heading of
// the track-length columns. No window is involved, so the table's wording is checked without a
// display. The view (eventstatview.h) gathers the facts from the source's processor.
//
// "±" and "°" are written as their UTF-8 characters (the grid shows Unicode text).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vantor3/model/trackevent.h"

// π as the table's degree conversions take it.
constexpr double kEventStatPi = 3.1415927410125732;

// What the texts need to know of an event's source.
struct EventStatSourceFacts {
    int trackingMode = 0;        // 1 whole body, 2 LEDs, 3 and 4 colour markers
    bool calibrationUsed = false;
    int calibrationUnits = 0;    // 0 cm, 1 inch
    double unitsPerPixel = 1.0;  // mean units per pixel of the calibration
    // The first name and the short label of arena zone i; nullopt when the arena has no such zone.
    std::function<std::optional<std::string>(int)> zoneName;
    std::function<std::optional<std::string>(int)> zoneCode;
    int zoneCount = 0;
    int sequenceCount = 0;
    std::function<std::string(int)> sequenceName;
};

// Type cell of a single event ("Zone", "Sequence", "Speed", ...).
std::string EventStatTypeText(const QVX_TrackEvent& e);
// Condition cell of a single event; nullopt leaves the cell as it is.
std::optional<std::string> EventStatConditionText(const QVX_TrackEvent& e, const EventStatSourceFacts& f);
// Object cell of a single event.
std::string EventStatObjectText(const QVX_TrackEvent& e, const EventStatSourceFacts& f);
// Live Value cell of a single event; nullopt leaves the cell (head direction to a zone, zone
// events with a condition other than present / absent).
std::optional<std::string> EventStatValueText(const QVX_TrackEvent& e, bool objectFound, const EventStatSourceFacts& f);

// Type cell of a combination: kind 1 "Global Comb"; kind 3 by the edition's view roles
// (photometryRoles: the three- and two-wavelength editions) or "Src %d Comb".
std::string EventStatCombTypeText(int kind, int source, bool photometryRoles);
// "AND", "OR", "NOT", "XOR"; nullopt for another operation.
std::optional<std::string> EventStatCombConditionText(int operation);

// Heading over the track-length columns.
std::string EventStatTrackLengthHeading(bool calibrationUsed, int calibrationUnits);

// A time or length as the table shows it: rounded half away from zero to 3 decimals, "%.3f".
std::string EventStatFormat3(double value);
