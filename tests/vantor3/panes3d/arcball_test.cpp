// The arcball: ball points and the hyperbolic rim, axis constraints, drags (across the centre,
// at the rim, of zero length), the order in which steps compose, the hover choice of an axis,
// and the start orientation of the 3D view.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vantor3/panes/arcball.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectQuat(const quaternion& q, float s, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(q.s, s, tol);
    EXPECT_NEAR(q.v.x, x, tol);
    EXPECT_NEAR(q.v.y, y, tol);
    EXPECT_NEAR(q.v.z, z, tol);
}

// A ball of the 3D view's radius on a 200 x 200 client starting at identity.
struct Ball {
    Ball()
    {
        ball.SetRadius(0.8f);
        ball.SetWindowSize(200, 200);
    }
    // Pixel of a normalised position.
    static int Px(float nx) { return static_cast<int>(std::lround((nx + 1) * 100)); }
    static int Py(float ny) { return static_cast<int>(std::lround((1 - ny) * 100)); }
    void Drag(float x0, float y0, float x1, float y1)
    {
        ball.MouseDown(Px(x0), Py(y0));
        ball.MouseMove(Px(x1), Py(y1));
        ball.MouseUp(Px(x1), Py(y1));
    }
    CBallController ball;
};

TEST(Arcball, start_orientation_and_its_matrix)
{
    const unitquaternion q = CBallController::ViewStartOrientation();
    ExpectQuat(q, 0.8001f, 0.4619f, 0.1913f, 0.3314f);
    const float expected[16] = {0.7071f, -0.3536f, 0.6124f, 0, 0.7071f, 0.3536f, -0.6124f, 0,
                                0,       0.8660f,  0.5f,    0, 0,       0,       0,        1};
    const matrix4 m = q.ToMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(m[k], expected[k], 1e-4f) << "element " << k;

    CBallController ball;
    EXPECT_FALSE(ball.GetShowConstraints());
    EXPECT_FLOAT_EQ(ball.GetRadius(), 0.6f);
    ExpectQuat(ball.GetRotation(), 1, 0, 0, 0, 0);
    ball.InitViewDefaults();
    EXPECT_TRUE(ball.GetShowConstraints());
    EXPECT_FLOAT_EQ(ball.GetRadius(), 0.8f);
    ExpectQuat(ball.GetRotation(), 0.8001f, 0.4619f, 0.1913f, 0.3314f);
}

TEST(Arcball, normalised_coordinates_and_ball_points_with_the_hyperbolic_rim)
{
    CBallController ball;
    ball.SetRadius(0.8f);
    ball.SetWindowSize(200, 100);
    float x = 0, y = 0;
    ball.Normalize(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, -1);
    EXPECT_FLOAT_EQ(y, 1);
    ball.Normalize(150, 75, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, -0.5f);

    // Inside the ball: the sphere. Centre on top of it.
    EXPECT_NEAR(ball.BallPoint(0, 0).z, 0.8f, 1e-6f);
    EXPECT_NEAR(ball.BallPoint(0.4f, 0).z, std::sqrt(0.64f - 0.16f), 1e-6f);
    // Beyond d2 = r^2 / 2: z = r^2 / (2 sqrt(d2)).
    EXPECT_NEAR(ball.BallPoint(1.0f, 0).z, 0.32f, 1e-6f);
    EXPECT_NEAR(ball.BallPoint(0.6f, 0.8f).z, 0.32f, 1e-6f);
    // At the rim both branches meet: r / sqrt(2).
    const float rim = 0.8f / std::sqrt(2.0f);
    EXPECT_NEAR(ball.BallPoint(rim, 0).z, rim, 1e-5f);
    EXPECT_NEAR(ball.BallPoint(rim - 1e-4f, 0).z, ball.BallPoint(rim + 1e-4f, 0).z, 1e-3f);
}

TEST(Arcball, constraint_to_an_axis_including_a_point_on_the_axis)
{
    // Off the axis: the projection onto the perpendicular plane, turned to the viewer.
    vector3 w = CBallController::ConstrainToAxis({0.3f, 0.4f, -0.5f}, {0, 0, 1});
    EXPECT_NEAR(w.x, 0.6f, 1e-6f);
    EXPECT_NEAR(w.y, 0.8f, 1e-6f);
    EXPECT_NEAR(w.z, 0.0f, 1e-6f);
    w = CBallController::ConstrainToAxis({0.0f, 0.6f, -0.8f}, {1, 0, 0});
    EXPECT_NEAR(w.y, -0.6f, 1e-6f);
    EXPECT_NEAR(w.z, 0.8f, 1e-6f);
    // On the axis itself.
    w = CBallController::ConstrainToAxis({0, 0, 0.8f}, {0, 0, 1});
    EXPECT_FLOAT_EQ(w.x, 1);
    EXPECT_FLOAT_EQ(w.y, 0);
    EXPECT_FLOAT_EQ(w.z, 0);
    w = CBallController::ConstrainToAxis({0.5f, 0, 0}, {1, 0, 0});
    EXPECT_FLOAT_EQ(w.x, 0);
    EXPECT_FLOAT_EQ(w.y, 1);
    w = CBallController::ConstrainToAxis({0, 0.5f, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(w.x, -1);
    EXPECT_FLOAT_EQ(w.y, 0);
    EXPECT_FLOAT_EQ(w.z, 0);
}

TEST(Arcball, zero_length_drag_leaves_the_rotation_unchanged)
{
    Ball b;
    b.ball.SetRotation(CBallController::ViewStartOrientation());
    const unitquaternion before = b.ball.GetRotation();
    b.ball.MouseDown(130, 70);
    EXPECT_TRUE(b.ball.IsDragging());
    b.ball.MouseMove(130, 70);
    ExpectQuat(b.ball.GetRotation(), before.s, before.v.x, before.v.y, before.v.z, 1e-6f);
    b.ball.MouseUp(130, 70);
    EXPECT_FALSE(b.ball.IsDragging());
    ExpectQuat(b.ball.GetRotation(), before.s, before.v.x, before.v.y, before.v.z, 1e-6f);
}

TEST(Arcball, drag_across_the_centre_turns_the_front_towards_the_mouse)
{
    Ball b;
    // -0.4 to 0.4 along x: the chord is one radius, so the angle is 2 asin(1/2) = 60 degrees.
    b.Drag(-0.4f, 0, 0.4f, 0);
    ExpectQuat(b.ball.GetRotation(), std::cos(kPi / 6), 0, -std::sin(kPi / 6), 0);
    // The point in front of the ball (0, 0, 1) is carried to the right (+x).
    const matrix4 m = b.ball.GetRotation().ToMatrix();
    EXPECT_NEAR(m[8], std::sin(kPi / 3), 1e-4f);
    EXPECT_NEAR(m[10], std::cos(kPi / 3), 1e-4f);
    // MouseUp keeps the matrix and the body axes from it.
    EXPECT_EQ(b.ball.GetRotationMatrix().m, m.m);
    for (int i = 0; i < 3; ++i) {
        const vector3& axis = b.ball.Axis(CBallController::kBodyAxes, i);
        EXPECT_FLOAT_EQ(axis.x, m[4 * i]);
        EXPECT_FLOAT_EQ(axis.y, m[4 * i + 1]);
        EXPECT_FLOAT_EQ(axis.z, m[4 * i + 2]);
    }
}

TEST(Arcball, drag_along_the_rim_still_rotates_and_stays_unit)
{
    Ball b;
    // Both points outside the ball (hyperbolic sheet), moving up along the right edge.
    b.Drag(0.95f, -0.3f, 0.95f, 0.3f);
    const unitquaternion& q = b.ball.GetRotation();
    EXPECT_LT(q.s, 0.999f);
    EXPECT_NEAR(q.Norm(), 1.0f, 1e-5f);
    // Both points share their height on the sheet: the axis lies in the x-z plane.
    EXPECT_NEAR(q.v.y, 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(q.v.x), 0.05f);
}

TEST(Arcball, many_drag_steps_keep_the_quaternion_unit)
{
    Ball b;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pixel(0, 199);
    b.ball.MouseDown(100, 100);
    for (int i = 0; i < 2000; ++i)
        b.ball.MouseMove(pixel(rng), pixel(rng));
    b.ball.MouseUp(100, 100);
    EXPECT_NEAR(b.ball.GetRotation().Norm(), 1.0f, 1e-3f);
}

TEST(Arcball, steps_compose_on_the_right)
{
    Ball a;
    a.Drag(-0.4f, 0, 0.4f, 0);
    const unitquaternion first = a.ball.GetRotation();
    Ball c;
    c.Drag(0, -0.4f, 0, 0.4f);
    const unitquaternion second = c.ball.GetRotation();

    Ball both;
    both.Drag(-0.4f, 0, 0.4f, 0);
    both.Drag(0, -0.4f, 0, 0.4f);
    const unitquaternion expected = first * second;
    const unitquaternion other = second * first;
    ExpectQuat(both.ball.GetRotation(), expected.s, expected.v.x, expected.v.y, expected.v.z, 1e-5f);
    // The two orders differ, so the test tells them apart.
    EXPECT_GT(std::fabs(expected.v.z - other.v.z), 0.1f);
}

TEST(Arcball, hover_chooses_the_nearest_axis_and_a_constrained_drag_keeps_to_it)
{
    Ball b;
    b.ball.SetAxisSet(CBallController::kCameraAxes);
    // Hover at (0.53, 0.53): nearest to the great circle of the Z axis.
    b.ball.MouseMove(Ball::Px(0.53f), Ball::Py(0.53f));
    EXPECT_EQ(b.ball.GetAxisIndex(), 2);
    // At (0.75, 0): the Y axis.
    b.ball.MouseMove(Ball::Px(0.75f), Ball::Py(0.0f));
    EXPECT_EQ(b.ball.GetAxisIndex(), 1);
    b.ball.MouseMove(Ball::Px(0.53f), Ball::Py(0.53f));
    ASSERT_EQ(b.ball.GetAxisIndex(), 2);
    b.Drag(0.53f, 0.53f, -0.2f, 0.6f);
    const unitquaternion& q = b.ball.GetRotation();
    EXPECT_NEAR(q.v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.v.y, 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(q.v.z), 0.1f);
    // Hovering after the drag goes on choosing axes of the set; set 0 stops it.
    b.ball.MouseMove(Ball::Px(0.75f), Ball::Py(0.0f));
    EXPECT_EQ(b.ball.GetAxisIndex(), 1);
    b.ball.SetAxisSet(CBallController::kNoAxes);
    b.ball.MouseMove(Ball::Px(0.53f), Ball::Py(0.53f));
    EXPECT_EQ(b.ball.GetAxisIndex(), 1);
}

TEST(Arcball, quaternion_matrix_scales_by_the_norm_unit_matrix_does_not)
{
    const quaternion twice(2, 0, 0, 0);
    const matrix4 m = twice.ToMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(m[k], matrix4::Identity()[k]) << k;
    const quaternion zero(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(zero.ToMatrix()[0], 1.0f);
    // A quarter turn about Z in both forms.
    const unitquaternion z(kPi / 2, vector3{0, 0, 3});
    ExpectQuat(z, std::cos(kPi / 4), 0, 0, std::sin(kPi / 4));
    const quaternion scaled(z.s * 3, z.v * 3);
    const matrix4 a = z.ToMatrix();
    const matrix4 b = scaled.ToMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-5f) << k;
    // Hamilton product: i j = k.
    const quaternion k = quaternion(0, 1, 0, 0) * quaternion(0, 0, 1, 0);
    ExpectQuat(k, 0, 0, 0, 1, 0);
}

} // namespace
