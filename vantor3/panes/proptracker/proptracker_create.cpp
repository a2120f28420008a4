// CPropWndTracker: making every category and row of the Tracking pane once, and the rows of the
// LED and marker connections, which follow the source's connection lists.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// Icon numbers handed to SetButtonIcon and SetSendIcon. Capture, show and delete serve the
// background image row, send serves the rows passed to ApplySendButtonRule, and add and remove
// serve the two connection categories.
constexpr UINT kIconCapture = 190;
constexpr UINT kIconShowImage = 186;
constexpr UINT kIconDelete = 185;
constexpr UINT kIconSend = 274;
constexpr UINT kIconAdd = 345;
constexpr UINT kIconRemove = 347;

// Shared by the object contour and LED size sliders. The marker size rows build their own texts
// instead, because those name the marker number.
const char* const kSizeMinDescription =
    "Select the smallest allowable size - in pixels - for trackable objects. Spurious tracking results are reduced "
    "because smaller objects are then ignored by tracking logic.";
const char* const kSizeMaxDescription =
    "Select the biggest allowable size - in pixels - for trackable objects. Spurious tracking results are reduced "
    "because bigger objects are then ignored by tracking logic.";
// Used by the LED check box and by the marker slider, so the wording has to fit both an on/off
// filter and a graded one.
const char* const kFilterDescription =
    "Adjusts the fineness of detail removed from the tracked objects. Also helps to remove parasite objects.";

// Builds a slider limited to whole-number bounds. The bounds go in three times, to the
// constructor, the integer range and the float range, and all three must agree, so change them
// here and not on the returned item. The page argument is the large step, for example 5 on a 0 to
// 255 threshold.
std::unique_ptr<CQVXCustomSliderItem> Slider(const std::string& caption, int minimum, int maximum, int page)
{
    auto s = std::make_unique<CQVXCustomSliderItem>(caption, static_cast<float>(minimum), static_cast<float>(maximum), false);
    s->SetRange(minimum, maximum);
    s->SetFloatRange(static_cast<float>(minimum), static_cast<float>(maximum));
    s->SetPageSize(page);
    s->SetOptionFlag(true);
    return s;
}

// Builds a drop-down from text and value pairs. The initial argument is a value, not a position in
// the list, and should be one of the values given: with {"Whole", 1}, {"Part", 2} and initial 1
// the row starts at "Whole".
std::unique_ptr<CQVXCustomEnumItem> Choice(const std::string& caption, std::initializer_list<std::pair<const char*, int>> choices,
                                           int initial)
{
    auto e = std::make_unique<CQVXCustomEnumItem>(caption, initial);
    for (const auto& [text, value] : choices)
        e->GetConstraints()->AddConstraint(text, value);
    // The value is set again once the constraints exist, so that the selection is made against the
    // filled list.
    e->SetEnum(initial);
    return e;
}

// Reuses the combined color and check box item for rows that only pick a color, so the check box
// part is switched off.
std::unique_ptr<CQVXCustomColorCheckBoxItem> SwatchOnly(const std::string& caption)
{
    auto c = std::make_unique<CQVXCustomColorCheckBoxItem>(caption);
    c->ShowCheckBox(false);
    return c;
}

// An endpoint choice: "Please Select" = 1, then the objects with value n + 1.
std::unique_ptr<CQVXCustomEnumItem> EndpointChoiceItem(const std::string& caption, const char* objectFormat, int objects)
{
    // Value 1 is taken by the placeholder, which shifts the objects up by one: "LED 3" is stored
    // as 4. Code that reads or writes an endpoint row must subtract or add that 1.
    auto e = std::make_unique<CQVXCustomEnumItem>(caption, 1);
    e->GetConstraints()->AddConstraint("Please Select", 1);
    for (int n = 1; n <= objects; ++n)
        e->GetConstraints()->AddConstraint(Fmt(objectFormat, n), n + 1);
    e->SetEnum(1);
    return e;
}

} // namespace

// ---- the pieces every row gets -----------------------------------------------------------------

void CPropWndTracker::Highlight(ui::CPropertyGridItem* item) const
{
    // Outside the photometry editions the row keeps the grid's own colors. The caption gets a
    // slightly darker shade than the value, and both texts are forced to black so they stay
    // readable on those backgrounds.
    if (!Edition().IsPhotometrySystem())
        return;
    item->SetValueTextColor(RGB(0, 0, 0));
    item->SetValueBackColor(RGB(236, 236, 255));
    item->SetCaptionTextColor(RGB(0, 0, 0));
    item->SetCaptionBackColor(RGB(221, 221, 255));
}

namespace {

// Adds `item` under `parent` with its id and description, highlighted in the photometry editions.
template <class T>
T* AddRow(const CPropWndTracker& w, ui::CPropertyGridItem* parent, std::unique_ptr<T> item, std::uint32_t id,
          const std::string& description)
{
    // Ownership moves to the parent here, so the returned pointer is only borrowed and must not be
    // deleted or kept past the removal of the row. It keeps the concrete type T, which lets
    // callers go on to set up buttons, swatches or sliders.
    T* raw = parent->AddChildItem(std::move(item));
    raw->SetDescription(description);
    // The id is how the rest of the class finds the row later through Item(), so each row needs
    // its own combination of group, index and number. Captions cannot serve for this, since
    // several repeat.
    raw->SetID(id);
    w.Highlight(raw);
    return raw;
}

} // namespace

// Gives a row its send button, or takes it away. With keepWithoutRule false, a row that fails the
// rule has its send button explicitly turned off; with true, such a row is left exactly as it was.
void CPropWndTracker::ApplySendButtonRule(CQVXCustomColorCheckBoxButtonItem* item, const std::string& tooltip,
                                          bool keepWithoutRule)
{
    const CVantorEdition& e = Edition();
    // Both parts must hold: an edition or link that supports sending, and the first source. A pane
    // for source index 1 fails the rule whatever the edition is.
    bool rule = (e.HasEditionFlagDOrJ() || e.IsOrbinLinked()) && GetSourceIndex() == 0;
    if (rule) {
        item->SetSendButton(true);
        item->ShowSendButton(true);
        item->EnableSend(true);
        // The button is enabled but starts inactive, so building the grid does not itself switch
        // sending on.
        item->SetSendActive(false);
        item->SetSendIconSize(15, 11);
        item->SetSendIcon(kIconSend);
        item->SetSendTooltip(tooltip);
    } else if (!keepWithoutRule) {
        item->SetSendButton(false);
        item->ShowSendButton(false);
        item->EnableSend(false);
        item->SetSendActive(false);
    }
}

// ---- the whole grid ----------------------------------------------------------------------------

void CPropWndTracker::CreateItems()
{
    // Held until the method returns, so it spans the reset and all row creation below.
    Quiet quiet(*this);
    ui::CPropertyGrid& grid = Grid();
    // Dropping the old content first makes a second call rebuild the grid instead of doubling its
    // rows. Item pointers obtained before this point must not be used afterwards.
    grid.ResetContent();
    grid.ShowHelp(true);
    // Pairs with EndUpdate at the end of the method. Everything in between is one batch, so an
    // early return added here would leave the update open.
    grid.BeginUpdate(Context(), true);
    CreateTrackerCategories();
    // Added after the tracker categories, which places it below them in the grid. It starts
    // hidden, although its rows are created in full and can be found by id.
    ui::CPropertyGridItemCategory* vis = grid.AddCategory("Visualizations");
    vis->SetDescription("Visualization settings for tracking. Applicable for all objects in this source.");
    vis->SetID(CategoryId(kGroupVisualization));
    vis->SetHidden(true);
    vis->Expand();
    CreateVisualizationItems(vis);
    grid.EndUpdate(Context());
}

void CPropWndTracker::CreateTrackerCategories()
{
    ui::CPropertyGridItemCategory* none = Grid().AddCategory("No tracking mode has been selected");
    none->SetID(CategoryId(kGroupNoMode));
    // Set before the tracker rows are made, so it means that building has begun, not that it is
    // complete. ClearConnectionItemsCommon and RebuildConnections return early while it is false.
    m_itemsBuilt = true;
    CreateObjectContourItems();
    CreateLedItems();
    CreateMarkerItems();
}

void CPropWndTracker::CreateObjectContourItems()
{
    ui::CPropertyGridItemCategory* cat = Grid().AddCategory("Object Contour Tracker");
    cat->SetDescription("Tracker settings");
    cat->SetID(CategoryId(kGroupBody));
    cat->Expand();
    // This group has a single set of rows, so the index part of the id is fixed at 0. The LED and
    // marker colors below use that part to tell the objects apart.
    auto id = [](int number) { return ItemId(kGroupBody, 0, number); };

    AddRow(*this, cat, Choice("Object vs. Background", {{"Dark on Bright", 1}, {"Bright on Dark", 2}}, 1),
           id(kObjectVsBackground),
           "Selects relative color of the tracked object vs. background. Currently it is set for tracking a dark "
           "target object on a bright background.");

    auto* image = AddRow(*this, cat, std::make_unique<CQVXCustom3ButtonBoxItem>("Background Image"), id(kBackgroundImage),
                         "Capture, show or delete background image.");
    // Buttons are addressed from 1, not 0. At creation only button 1, capture, is enabled; show
    // and delete start disabled, as does the "Use Background" row below, because each of them
    // works on an image that has to exist first.
    image->SetButtonCount(3);
    image->SetButtonSize(20, 11);
    image->SetButtonTooltip(1, "Capture background image");
    image->SetButtonIcon(1, kIconCapture);
    image->SetButtonTooltip(2, "Show background image in another window");
    image->SetButtonIcon(2, kIconShowImage);
    image->SetButtonTooltip(3, "Delete background image");
    image->SetButtonIcon(3, kIconDelete);
    image->EnableButton(1, true);
    image->EnableButton(2, false);
    image->EnableButton(3, false);

    auto* use = AddRow(*this, cat, std::make_unique<CQVXCustomCheckBoxItem>("Use Background"), id(kUseBackground),
                       "When selected, a previously saved background image is subtracted from each frame.  Define and use "
                       "a background image when parts of the arena have color similar to the target.");
    use->Enable(false);

    AddRow(*this, cat, Slider("Threshold", 0, 255, 5), id(kBodyThreshold),
           kBodyThresholdHelp);
    AddRow(*this, cat,
           Choice("Contour Treatment", {{"None", 1}, {"Close Contour", 2}, {"Detail Filter", 3}, {"Advanced Filter", 4}}, 1),
           id(kContourTreatment), "Select contour treatment procedure");
    // The leading spaces in the caption only make the slider look nested: it is a sibling of
    // "Contour Treatment", not a child. It and the detail slider start hidden to match the initial
    // treatment, "None".
    AddRow(*this, cat, Slider("     Close Contour", 0, 10, 1), id(kCloseContour),
           "Adjusts as desired to merge segmented images of an animal's body into a single image.")
        ->SetHidden(true);
    AddRow(*this, cat, Slider("     Detail Filter", 0, 10, 1), id(kDetailFilter),
           "Adjusts the fineness of detail removed from the animal body. Also helps to remove parasite objects.")
        ->SetHidden(true);
    AddRow(*this, cat, Slider("Min Object Size", 1, 10000, 100), id(kBodyMinSize), kSizeMinDescription);

    auto* motion = AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxButtonItem>("Motion Measure"),
                          id(kMotionMeasure),
                          "When selected, a measure of frame-to-frame dissimilarity is written to the VAQ and the DVT file "
                          "for each video frame.");
    // The item type is chosen for its check box and send button. The motion measure has no color,
    // so the swatch is hidden.
    motion->ShowColorSwatch(false);
    ApplySendButtonRule(motion, "Press to send motion measure values to NRV file", false);

    AddRow(*this, cat, std::make_unique<CQVXCustomCheckBoxItem>("Nose and Tail"), id(kNoseAndTail),
           "When checked, nose and tail points are detected automatically.")
        ->SetHidden(true);
}

void CPropWndTracker::CreateLedItems()
{
    ui::CPropertyGrid& grid = Grid();
    ui::CPropertyGridItemCategory* props = grid.AddCategory("LED Properties");
    props->SetDescription("Properties for LED Tacking");
    props->SetID(CategoryId(kGroupLedProps));
    props->Expand();
    auto pid = [](int number) { return ItemId(kGroupLedProps, 0, number); };
    AddRow(*this, props, std::make_unique<CQVXCustomCheckBoxItem>("Pure Colors"), pid(kPureColors),
           "When checked, Tessiv automatically finds LEDs using pure red, green, and/or blue hues. The user can not "
           "select other colors.");
    // The lower bounds differ on purpose of the ranges: the minimum size starts at 1 and the
    // maximum at 2. The sliders are independent, and nothing in this method ties the value of one
    // to the other.
    AddRow(*this, props, Slider("Min Object Size", 1, 300, 10), pid(kLedMinSize), kSizeMinDescription);
    AddRow(*this, props, Slider("Max Object Size", 2, 10000, 100), pid(kLedMaxSize), kSizeMaxDescription);
    AddRow(*this, props, std::make_unique<CQVXCustomCheckBoxItem>("Filter Details"), pid(kLedFilterDetails),
           kFilterDescription);
    AddRow(*this, props, Slider("Threshold", 0, 255, 5), pid(kLedThreshold), "Threshold for brightness.");

    ui::CPropertyGridItemCategory* colors = grid.AddCategory("LED Colors");
    colors->SetDescription("LED colors");
    colors->SetID(CategoryId(kGroupLedColors));
    colors->Expand();
    for (int n = 1; n <= kLedCount; ++n) {
        // Captions and texts count from 1 while ids count from 0, so "LED 1" has index 0. The
        // lambda captures the index by value, and one number such as kLedTrack therefore yields a
        // different id for each LED.
        const int i = n - 1;
        auto id = [i](int number) { return ItemId(kGroupLedColors, i, number); };
        auto* led = AddRow(*this, colors, std::make_unique<CQVXCustomColorCheckBoxButtonItem>(Fmt("LED %d", n)), id(kLed),
                           Fmt("Select color of LED %d to track.", n));
        ApplySendButtonRule(led, Fmt("Press to send coordinates of LED %d to NRV file", n), false);
        // The visualization heading is a child of the LED row, and the four swatches are children
        // of the heading, giving three levels under the category. Hiding or removing the LED row
        // therefore concerns its swatches as well.
        auto* vis = AddRow(*this, static_cast<ui::CPropertyGridItem*>(led),
                           std::make_unique<ui::CPropertyGridItem>(Fmt("LED %d Visualizations", n)), id(kLedVisualizations),
                           Fmt("Colors to draw LED %d", n));
        vis->SetFlags(0);
        AddRow(*this, vis, SwatchOnly("Track"), id(kLedTrack), Fmt("Select color to draw track of LED %d.", n));
        AddRow(*this, vis, SwatchOnly("Cent.Grav."), id(kLedCG), Fmt("Select color to draw center of gravity of LED %d.", n));
        AddRow(*this, vis, SwatchOnly("Contour"), id(kLedContour), Fmt("Select color to show contour of LED %d tracked.", n));
        AddRow(*this, vis, SwatchOnly("Fill"), id(kLedFill), Fmt("Select color to fill contour of LED %d tracked.", n));
        vis->Collapse();
        led->Collapse();
    }
    // Comes last so that the connections appear below the colors. It also creates a row for each
    // connection the source already holds.
    CreateLedConnectionCategory();
}

void CPropWndTracker::CreateMarkerItems()
{
    ui::CPropertyGrid& grid = Grid();
    ui::CPropertyGridItemCategory* props = grid.AddCategory("Marker Properties");
    props->SetDescription("Properties for Color Marker Tracker");
    props->SetID(CategoryId(kGroupMarkerProps));
    props->Expand();
    AddRow(*this, props, std::make_unique<CQVXCustomCheckBoxItem>("Default Colors"),
           ItemId(kGroupMarkerProps, 0, kDefaultColors),
           "When checked, Tessiv automatically finds Markers using default colors. The user can not select other "
           "colors.");
    AddRow(*this, props, Slider("Filter Details", 0, 30, 1), ItemId(kGroupMarkerProps, 0, kMarkerFilterDetails),
           kFilterDescription);

    ui::CPropertyGridItemCategory* first = grid.AddCategory("Marker Colors");
    first->SetDescription("Marker colors");
    first->SetID(CategoryId(kGroupMarkerColors));
    first->Expand();
    ui::CPropertyGridItemCategory* more = grid.AddCategory("Additional Marker Colors");
    more->SetDescription("Marker colors");
    more->SetID(CategoryId(kGroupMoreMarkerColors));
    more->Collapse();
    // The split affects only the category and the group part of the id. The marker index keeps
    // counting across both, so the first row of the additional category has index
    // kFirstMarkerOfGroup8, not 0. A lookup has to choose the group by that same limit.
    for (int m = 0; m < kMarkerCount; ++m) {
        if (m < kFirstMarkerOfGroup8)
            CreateMarkerItem(m, first, kGroupMarkerColors);
        else
            CreateMarkerItem(m, more, kGroupMoreMarkerColors);
    }
    CreateMarkerConnectionCategory();
}

// Builds the full subtree of one marker. The marker argument counts from 0 and goes into the ids,
// while m counts from 1 and goes into the visible texts. The group must match the category passed,
// since the ids are made from the group alone.
void CPropWndTracker::CreateMarkerItem(int marker, ui::CPropertyGridItem* category, int group)
{
    const int m = marker + 1;
    auto id = [group, marker](int number) { return ItemId(group, marker, number); };
    const CVantorEdition& e = Edition();

    auto* item = AddRow(*this, category, std::make_unique<CQVXCustomColorCheckBoxButtonItem>(Fmt("Marker %d", m)),
                        id(kMarker), Fmt("Select color of Marker %d to track.", m));
    ApplySendButtonRule(item, Fmt("Press to send coordinates of Marker %d to NRV file", m), false);
    // The index counts from 0, so "Marker 1" to "Marker 5" stay visible and "Marker 6" onward are
    // hidden. Hidden markers still get all their rows, so lookups by id work the same in each
    // edition.
    if (e.IsOrbinLinked() && marker > 4)
        item->SetHidden(true);
    ui::CPropertyGridItem* parent = item;

    AddRow(*this, parent, Slider(Fmt("Mrk %d Threshold", m), 0, 255, 5), id(kMarkerThreshold), "Threshold for brightness.");
    AddRow(*this, parent, Slider(Fmt("Mrk %d, H Tolerance", m), 0, 120, 5), id(kMarkerHueTolerance), "Range for hue in degrees.");
    // The doubled percent sign is needed because the caption passes through Fmt: for marker 2 it
    // comes out as "Mrk 2, S Tolerance (%)".
    AddRow(*this, parent, Slider(Fmt("Mrk %d, S Tolerance (%%)", m), 0, 100, 5), id(kMarkerSaturationTolerance),
           "Range for saturation.");
    AddRow(*this, parent, Slider(Fmt("Mrk %d, V Tolerance (%%)", m), 0, 100, 5), id(kMarkerValueTolerance), "Range for value.");
    auto* intersects = AddRow(*this, parent, std::make_unique<CQVXCustomGridItem>(Fmt("Mrk %d HSV Intersects", m)),
                              id(kMarkerHsvIntersects), "HSV intersections with other markers");
    intersects->SetFlags(0);

    // Groups the three target values, hue in degrees from 0 to 360 and saturation and value in
    // percent. The tolerances above are separate rows directly under the marker, so they stay
    // visible when this group is hidden below.
    auto* hsv = AddRow(*this, parent, std::make_unique<ui::CPropertyGridItem>("Adjust HSV"), id(kAdjustHsv),
                       Fmt("Threshold for H, S and V for Mrk %d", m));
    hsv->SetFlags(0);
    AddRow(*this, hsv, Slider(Fmt("Mrk %d H", m), 0, 360, 5), id(kMarkerHue), "Threshold for hue in degrees.");
    AddRow(*this, hsv, Slider(Fmt("Mrk %d S (%%)", m), 0, 100, 5), id(kMarkerSaturation), "Threshold for saturation.");
    AddRow(*this, hsv, Slider(Fmt("Mrk %d V (%%)", m), 0, 100, 5), id(kMarkerValue), "Threshold for value.");
    // Hides the heading together with the three sliders beneath it. The sliders exist nonetheless
    // and can be read or set through their ids.
    if (e.IsPhotometrySystem() || e.HasEditionFlagIOnly())
        hsv->SetHidden(true);

    auto* size = AddRow(*this, parent, std::make_unique<ui::CPropertyGridItem>(Fmt("Mrk %d Object Size (pixels)", m)),
                        id(kMarkerObjectSize), Fmt("Allowable size - in pixels - for trackable object Marker %d", m));
    size->SetFlags(0);
    AddRow(*this, size, Slider("Min Size", 1, 10000, 10), id(kMarkerMinSize),
           Fmt("Select the smallest allowable size - in pixels - for trackable object Marker %d. Spurious tracking "
               "results are reduced because smaller objects are then ignored by tracking logic.",
               m));
    AddRow(*this, size, Slider("Max Size", 2, 10000, 10), id(kMarkerMaxSize),
           Fmt("Select the biggest allowable size - in pixels - for trackable object Marker %d. Spurious tracking "
               "results are reduced because bigger objects are then ignored by tracking logic.",
               m));
    // Expanded on its own, but the marker row is collapsed at the end, so the size sliders show as
    // soon as the user opens the marker.
    size->Expand();

    auto* vis = AddRow(*this, parent, std::make_unique<ui::CPropertyGridItem>(Fmt("Mrk %d Visualizations", m)),
                       id(kMarkerVisualizations), Fmt("Colors to draw Marker %d", m));
    vis->SetFlags(0);
    AddRow(*this, vis, SwatchOnly("Track"), id(kMarkerTrack), Fmt("Select color to draw track of Marker %d", m));
    AddRow(*this, vis, SwatchOnly("Cent.Grav."), id(kMarkerCG), Fmt("Select color to draw center of gravity of Marker %d", m));
    AddRow(*this, vis, SwatchOnly("Contour"), id(kMarkerContour), Fmt("Select color to show contour of Marker %d tracked.", m));
    AddRow(*this, vis, SwatchOnly("Fill"), id(kMarkerFill), Fmt("Select color to fill contour of Marker %d tracked.", m));
    vis->Collapse();
    item->Collapse();
}

void CPropWndTracker::CreateVisualizationItems(ui::CPropertyGridItem* cat)
{
    // The index defaults to 0 for the settings shared by the whole source. Only the LED and marker
    // choices under the averaged center of gravity pass a real index.
    auto id = [](int number, int index = 0) { return ItemId(kGroupVisualization, index, number); };

    auto* track = AddRow(*this, cat, std::make_unique<ui::CPropertyGridItem>("Track"), id(kVisTrack),
                         "Track visualization settings");
    track->SetFlags(0);
    // Several settings here come as a pair with the same caption: one row with a color and one
    // with a plain check box. They are told apart by id alone, so searching by caption would be
    // ambiguous.
    AddRow(*this, track, std::make_unique<CQVXCustomColorCheckBoxItem>("Connect Points"), id(kVisConnectPointsColor),
           "When checked, the trajectory of the tracked object will be shown using the color selected.");
    AddRow(*this, track, std::make_unique<CQVXCustomCheckBoxItem>("Connect Points"), id(kVisConnectPoints),
           "When checked, the trajectory points of the tracked object(s) will be shown connected using the color "
           "selected.");
    AddRow(*this, track, std::make_unique<CQVXCustomCheckBoxItem>("Show Points"), id(kVisShowPoints),
           "When checked, the trajectory points will be shown using the color and shape selected for the center of "
           "gravity.");
    AddRow(*this, track, Choice("Track Portion", {{"Whole", 1}, {"Part", 2}}, 1), id(kVisTrackPortion),
           "To select whether the complete trajectory or some portion will be shown.");
    AddRow(*this, track, Slider("Points to Show", 30, 300, 10), id(kVisPointsToShow), "Number of points in the track to show.");
    AddRow(*this, track, std::make_unique<CQVXCustomCheckBoxItem>("Static Zone Color"), id(kVisStaticZoneColor),
           "When checked, the trajectory will be shown using the color of corresponding zone of interest.")
        ->SetHidden(true);
    track->Expand();

    AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxItem>("Tracking Window"), id(kVisTrackingWindow),
           "When checked, the tracking window around each tracked object will be shown.");
    auto* cgColor = AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxButtonItem>("Center of Gravity"), id(kVisCGColor),
                           "When checked, center of gravity of the tracked object will be shown using the color selected.");
    // Passing true leaves the send button state of this row untouched when the rule fails, unlike
    // the motion, LED and marker rows, where it is turned off.
    ApplySendButtonRule(cgColor, "Press to send coordinates of of the center gravidy to NRV file", true);
    AddRow(*this, cat, std::make_unique<CQVXCustomCheckBoxItem>("Center of Gravity"), id(kVisCG),
           "When checked, center of gravity of the tracked object(s) will be shown using the color selected.");
    auto* avcg = AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxItem>("Averaged Cent.Grav."), id(kVisAvCG),
                        "When checked, the averaged center of gravity for LED or Marker objects will be shown.");
    // One check box for each LED, and below one for each marker, all children of the averaged row.
    // Display numbers start at 1 and id indexes at 0, so "LED1 selected" is index 0. LEDs and
    // markers may share an index because their numbers differ.
    for (int n = 1; n <= kLedCount; ++n)
        AddRow(*this, static_cast<ui::CPropertyGridItem*>(avcg), std::make_unique<CQVXCustomCheckBoxItem>(Fmt("LED%d selected", n)),
               id(kVisLedInAvCG, n - 1), Fmt("When checked, LED %d is used in computation of the averaged center of gravity.", n));
    for (int m = 1; m <= kMarkerCount; ++m)
        AddRow(*this, static_cast<ui::CPropertyGridItem*>(avcg), std::make_unique<CQVXCustomCheckBoxItem>(Fmt("Mrk%d selected", m)),
               id(kVisMarkerInAvCG, m - 1),
               Fmt("When checked, Marker %d is used in computation of the averaged center of gravity.", m));
    AddRow(*this, cat,
           Choice("Cent.Grav.Shape",
                  {{"Cross-hair", 1}, {"Circle", 2}, {"Filled circle", 3}, {"Square", 4}, {"Filled square", 5}}, 1),
           id(kVisCGShape),
           "Shape of the point representing center of gravity of the tracked object or averaged center of gravity. "
           "Currently set to a cross-hair.");
    AddRow(*this, cat, Slider("Cent.Grav. Size", 10, 100, 10), id(kVisCGSize),
           "Size - in pixels - of the cross-hair or circle indicating the center of gravity of the object.");
    AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxItem>("Contour"), id(kVisContourColor),
           "When checked, contour of the tracked object(s) will be shoun using the color selected.");
    AddRow(*this, cat, std::make_unique<CQVXCustomCheckBoxItem>("Contour"), id(kVisContour),
           "When checked, contour of the tracked object(s) will be shoun using the color selected.");
    AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxItem>("Fill Contour"), id(kVisFillContourColor),
           "When checked, body of the tracked object(s) will be filled with the color selected.");
    AddRow(*this, cat, std::make_unique<CQVXCustomCheckBoxItem>("Fill Contour"), id(kVisFillContour),
           "When checked, body of the tracked object(s) will be filled with the color selected.");
    AddRow(*this, cat, std::make_unique<CQVXCustomColorCheckBoxItem>("Fill All Objects"), id(kVisFillAll),
           "Fill contours of all objects found.");
}

// ---- connections ---------------------------------------------------------------------------------

void CPropWndTracker::CreateLedConnectionCategory()
{
    ui::CPropertyGridItemCategory* cat = Grid().AddCategory("LED Connections");
    cat->SetDescription("Connections between LEDs");
    cat->SetID(CategoryId(kGroupLedConnections));
    cat->Collapse();
    // This row has to exist before any connection is added: AddConnectionItemsCommon looks it up,
    // writes the latest connection number into it, and returns without adding anything if it is
    // not found.
    auto* box = AddRow(*this, static_cast<ui::CPropertyGridItem*>(cat), std::make_unique<CQVXCustom3ButtonBoxItem>("Add/Remove Connection"),
                       ItemId(kGroupLedConnections, 0, kLedAddRemove), "Add or remove connection between LEDs");
    box->SetButtonSize(15, 11);
    box->SetButtonCount(2);
    box->Enable(true);
    box->SetButtonTooltip(1, "Add new connection");
    box->SetButtonIcon(1, kIconAdd);
    box->SetButtonTooltip(2, "Remove existing connection");
    box->SetButtonIcon(2, kIconRemove);
    // Without a source processor the category holds just the add/remove row. RebuildConnections
    // can add the connection rows later.
    if (QVX_SourceProcessor* p = Processor())
        for (int i = 0; i < p->GetLedConnections().GetCount(); ++i)
            AddLedConnectionItems(i);
}

void CPropWndTracker::CreateMarkerConnectionCategory()
{
    ui::CPropertyGridItemCategory* cat = Grid().AddCategory("Marker Connections");
    cat->SetDescription("Connections between markers");
    cat->SetID(CategoryId(kGroupMarkerConnections));
    cat->Collapse();
    auto* box = AddRow(*this, static_cast<ui::CPropertyGridItem*>(cat), std::make_unique<CQVXCustom3ButtonBoxItem>("Add/Remove Connection"),
                       ItemId(kGroupMarkerConnections, 0, kMarkerAddRemove), "Add or remove connection between markers");
    box->SetButtonSize(15, 11);
    box->SetButtonCount(2);
    box->Enable(true);
    box->SetButtonTooltip(1, "Add new connection");
    box->SetButtonIcon(1, kIconAdd);
    box->SetButtonTooltip(2, "Remove existing connection");
    box->SetButtonIcon(2, kIconRemove);
    // Placed under the marker connections, yet its id belongs to the visualization group, so it
    // must be looked up there. ClearConnectionItemsCommon leaves it in place because its number
    // differs from that of a connection row.
    auto* show = AddRow(*this, static_cast<ui::CPropertyGridItem*>(cat), std::make_unique<CQVXCustomCheckBoxItem>("Show Connections"),
                        ItemId(kGroupVisualization, 0, kVisShowConnections),
                        "If checked connections between tracking objects will be shown in the Video view.");
    SetCheckQuiet(show, false);
    // The row is hidden rather than left out, so code that finds it by id needs no special case
    // for editions without behavior features.
    if (!Edition().HasBehaviorFeatures())
        show->SetHidden(true);
    if (QVX_SourceProcessor* p = Processor())
        for (int i = 0; i < p->GetMarkerConnections().GetCount(); ++i)
            AddMarkerConnectionItems(i);
}

void CPropWndTracker::AddLedConnectionItems(int i) { AddConnectionItemsCommon(true, i); }
void CPropWndTracker::AddMarkerConnectionItems(int i) { AddConnectionItemsCommon(false, i); }

// Adds the rows for connection i of one list: a numbered row with color and two endpoint rows as
// children. It creates rows only and does not change the list, so the connection must already be
// in the list. Calling it twice for the same i would add a second set with the same ids.
void CPropWndTracker::AddConnectionItemsCommon(bool leds, int i)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const int group = leds ? kGroupLedConnections : kGroupMarkerConnections;
    // A category is looked up with its group number as the item number too. If it or the
    // add/remove row is missing, the grid has not been built far enough and there is nothing to
    // attach to.
    ui::CPropertyGridItem* cat = Item(group, 0, group);
    ui::CPropertyGridItem* box = Item(group, 0, leds ? kLedAddRemove : kMarkerAddRemove);
    if (cat == nullptr || box == nullptr)
        return;
    const CMrkConnect& list = leds ? p->GetLedConnections() : p->GetMarkerConnections();
    // Guards against an index that no longer fits the list, and covers an empty list, where even
    // index 0 is refused.
    if (i < 0 || i >= list.GetCount())
        return;
    Quiet quiet(*this);
    // Shows the number of the connection added last. Adding indexes 0, 1 and 2 in order leaves
    // "3", which equals the count, so callers should add in ascending order.
    box->SetValue(std::to_string(i + 1));

    auto* row = AddRow(*this, cat, std::make_unique<CQVXCustomGridItem>(std::to_string(i + 1)),
                       ItemId(group, i, leds ? kLedConnection : kMarkerConnection), "");
    row->SetValue(list.GetConnectionName(i));
    row->Expand();

    // Filled by reference in the next call. Starting from zero means black, not an undefined
    // color, if a component is left unwritten.
    std::uint8_t r = 0, g = 0, b = 0;
    list.GetConnectionColor(i, r, g, b);
    auto* color = AddRow(*this, static_cast<ui::CPropertyGridItem*>(row), SwatchOnly("Color"),
                         ItemId(group, i, leds ? kLedConnectionColor : kMarkerConnectionColor), "Connection color.");
    color->SetColor(r, g, b);

    const char* objects = leds ? "LED %d" : "Mrk %d";
    const int count = leds ? kLedCount : kMarkerCount;
    const char* word = leds ? "LED" : "Marker";
    // Both endpoint rows start at "Please Select". The name and color above are the only values
    // this method copies from the list. For connection index 2 the description reads "LED 1 for
    // Connection 3", where the 1 names the endpoint and not the LED chosen.
    AddRow(*this, static_cast<ui::CPropertyGridItem*>(row), EndpointChoiceItem(std::string(word) + " 1", objects, count),
           ItemId(group, i, leds ? kLedConnectionEnd1 : kMarkerConnectionEnd1),
           Fmt((std::string(word) + " 1 for Connection %d").c_str(), i + 1));
    AddRow(*this, static_cast<ui::CPropertyGridItem*>(row), EndpointChoiceItem(std::string(word) + " 2", objects, count),
           ItemId(group, i, leds ? kLedConnectionEnd2 : kMarkerConnectionEnd2),
           Fmt((std::string(word) + " 2 for Connection %d").c_str(), i + 1));

    // Runs after every added connection, once its rows are complete, so the choices that refer to
    // connections follow the change.
    RefreshEventConnectionChoices(leds);
}

void CPropWndTracker::ClearLedConnectionItems() { ClearConnectionItemsCommon(true); }
void CPropWndTracker::ClearMarkerConnectionItems() { ClearConnectionItemsCommon(false); }

// Removes the rows of one connection type but leaves the source's list alone. The category and its
// add/remove row stay, ready for new connections.
void CPropWndTracker::ClearConnectionItemsCommon(bool leds)
{
    if (!m_itemsBuilt)
        return;
    const int group = leds ? kGroupLedConnections : kGroupMarkerConnections;
    Quiet quiet(*this);
    // Every connection's rows go, whatever the list holds by now (a caller that emptied the list
    // first leaves no rows behind).
    if (ui::CPropertyGridItem* cat = Item(group, 0, group)) {
        // The number part of an id is the same for every connection, whatever its index, so this
        // one comparison finds them all and skips the add/remove row. Color and endpoint rows are
        // children of the matched row and are not visited separately.
        const int row = leds ? kLedConnection : kMarkerConnection;
        // Goes from last to first because a removal shifts the children after it. Counting upward
        // would skip the row that moves into the freed position.
        for (int i = cat->GetChildCount() - 1; i >= 0; --i)
            if (NumberOf(cat->GetChild(i)->GetID()) == row)
                cat->GetChild(i)->Remove();
    }
    // The selection is an index into the rows just removed, so it is reset to -1, meaning none.
    // Otherwise it could point at a different connection after a rebuild.
    if (leds)
        m_selectedLedConnection = -1;
    else
        m_selectedMarkerConnection = -1;
    // Brings the displayed number back in line with the now empty rows. The first connection added
    // afterwards sets it to "1".
    if (ui::CPropertyGridItem* box = Item(group, 0, leds ? kLedAddRemove : kMarkerAddRemove))
        box->SetValue("0");
}

// Creates rows for everything in both lists, LEDs first. It only adds, so rows from an earlier
// state have to be removed with ClearLedConnectionItems and ClearMarkerConnectionItems beforehand,
// or they would appear twice.
void CPropWndTracker::RebuildConnections()
{
    QVX_SourceProcessor* p = Processor();
    // Does nothing without a source or before the grid has been built. In the second case no rows
    // are lost, because CreateItems reads the same lists when it makes the connection categories.
    if (p == nullptr || !m_itemsBuilt)
        return;
    for (int i = 0; i < p->GetLedConnections().GetCount(); ++i)
        AddLedConnectionItems(i);
    for (int i = 0; i < p->GetMarkerConnections().GetCount(); ++i)
        AddMarkerConnectionItems(i);
}
