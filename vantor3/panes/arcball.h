// CBallController: the arcball of the 3D view. A mouse drag is mapped onto a virtual ball (a
// sphere of radius `radius` in normalised window units, with a hyperbolic sheet beyond its rim
// so that points outside the ball still rotate smoothly), and each drag step becomes a unit
// quaternion that is multiplied, on the right, into the accumulated rotation. With an axis set
// chosen (Ctrl: the camera axes, Shift: the axes of the rotated body) the rotation is held to
// the axis of that set nearest to the mouse, which hovering picks before the drag.
//
// The small value types the ball rests on (vector3, matrix4, quaternion, unitquaternion) are
// plain single-precision values; matrices are 16 floats in OpenGL's order (element k is what
// glMultMatrixf takes at position k).
//
// Threads: user-interface thread only (the owner's mouse and paint handlers). IssueGLrotation
// and DrawBall issue OpenGL calls and need the owner's context current; everything else is plain
// arithmetic.
#pragma once

#include <array>

struct vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr vector3() = default;
    constexpr vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    vector3 operator+(const vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    vector3 operator-(const vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    vector3 operator-() const { return {-x, -y, -z}; }
    vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    vector3 operator/(float k) const { return {x / k, y / k, z / k}; }

    float Dot(const vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    vector3 Cross(const vector3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    float Length() const;
    // Divides by the length (a null vector stays as it is); returns the former length.
    float Normalize();
    vector3 Normalized() const;
    // A vector whose three components are all below 1e-7 in magnitude becomes `fallback`.
    void ReplaceIfNull(const vector3& fallback);
    bool IsNull() const;
};

struct matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static matrix4 Identity() { return {}; }
    float& operator[](int k) { return m[static_cast<std::size_t>(k)]; }
    float operator[](int k) const { return m[static_cast<std::size_t>(k)]; }
    const float* data() const { return m.data(); }
};

class quaternion {
public:
    float s = 1.0f;
    vector3 v{};

    constexpr quaternion() = default;
    constexpr quaternion(float as, float ax, float ay, float az) : s(as), v(ax, ay, az) {}
    constexpr quaternion(float as, const vector3& av) : s(as), v(av) {}
    virtual ~quaternion() = default;
    quaternion(const quaternion&) = default;
    quaternion& operator=(const quaternion&) = default;

    // Hamilton product, this on the left.
    quaternion operator*(const quaternion& b) const;
    quaternion& operator*=(const quaternion& b);
    float Norm() const;
    // Divides all four parts by the norm (a zero quaternion stays as it is); returns the norm.
    float Normalize();
    // Rotation matrix of any quaternion: scaled by 2 / N with N the squared norm (0 when N is 0).
    virtual matrix4 ToMatrix() const;
};

class unitquaternion : public quaternion {
public:
    unitquaternion() = default;
    // The rotation by `angle` radians about `axis` (normalised here).
    unitquaternion(float angle, const vector3& axis);
    // A normalised copy.
    explicit unitquaternion(const quaternion& q);

    unitquaternion operator*(const unitquaternion& b) const;
    // The matrix with the unit-length formula (factor 2, no division by the norm).
    matrix4 ToMatrix() const override;
};

class CBallController {
public:
    enum AxisSet { kNoAxes = 0, kCameraAxes = 1, kBodyAxes = 2 };

    CBallController() = default;
    ~CBallController();
    CBallController(const CBallController&) = delete;
    CBallController& operator=(const CBallController&) = delete;

    // The 3D view's set-up: constraint guides shown, radius 0.8 and the start orientation.
    void InitViewDefaults();
    // The start orientation of the 3D view.
    static unitquaternion ViewStartOrientation();

    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);

    // Multiplies the current OpenGL matrix by the matrix of the current rotation.
    void IssueGLrotation() const;
    // Draws the constraint guides in normalised device coordinates (the owner's context is
    // current); makes the guide circle's display list on the first call.
    void DrawBall();

    // ---- geometry, exposed for the owner and tests ----
    // Normalised window coordinates (both -1 .. 1, y upwards) of a pixel of the client.
    void Normalize(float mx, float my, float& x, float& y) const;
    // The ball point of a normalised position.
    vector3 BallPoint(float x, float y) const;
    // Holds a ball point to the great circle perpendicular to `axis`.
    static vector3 ConstrainToAxis(const vector3& p, const vector3& axis);
    const vector3& Axis(int set, int index) const;

    // ---- state ----
    void SetWindowSize(float width, float height) { windowWidth = width; windowHeight = height; }
    void SetAxisSet(int set) { axisSet = set; }
    int GetAxisSet() const { return axisSet; }
    int GetAxisIndex() const { return axisIndex; }
    bool IsDragging() const { return dragging; }
    const unitquaternion& GetRotation() const { return currentRotation; }
    void SetRotation(const unitquaternion& q) { currentRotation = q; }
    const matrix4& GetRotationMatrix() const { return rotationMatrix; }
    float GetRadius() const { return radius; }
    void SetRadius(float r) { radius = r; }
    bool GetShowConstraints() const { return showConstraints; }
    void SetShowConstraints(bool on) { showConstraints = on; }
    // The display list of the guide circle (0 before the first DrawBall). The owner deletes it
    // with its context current, or lets it go with the context.
    unsigned GetCircleList() const { return circleList; }
    void ForgetCircleList() { circleList = 0; }

private:
    bool showConstraints = false;
    matrix4 rotationMatrix{};
    unsigned circleList = 0;
    unitquaternion currentRotation{};
    float radius = 0.6f;
    float windowWidth = 1.0f;
    float windowHeight = 1.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    bool dragging = false;
    int axisSet = kNoAxes;
    int axisIndex = 0;
    std::array<vector3, 3> cameraAxes{vector3{1, 0, 0}, vector3{0, 1, 0}, vector3{0, 0, 1}};
    std::array<vector3, 3> bodyAxes{vector3{1, 0, 0}, vector3{0, 1, 0}, vector3{0, 0, 1}};
};
