// D3DX math against matrices worked out by hand from D3DX's documented formulas.
#include "d3dx/d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectMatrix(const D3DXMATRIX& got, const D3DXMATRIX& expected, float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], expected.m[i][j], tolerance) << "element _" << i + 1 << j + 1;
}

TEST(D3DXMath, Helpers) {
    EXPECT_FLOAT_EQ(D3DX_PI, 3.1415927f);
    EXPECT_FLOAT_EQ(D3DXToRadian(180.0f), D3DX_PI);
    EXPECT_FLOAT_EQ(D3DXToRadian(45.0f), 0.7853982f);
    EXPECT_FLOAT_EQ(D3DXToDegree(D3DX_PI / 2), 90.0f);
    const D3DXVECTOR3 a = D3DXVector3(1, 2, 3), b = D3DXVector3(4, 5, 6);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
    D3DXVECTOR3 out;
    EXPECT_EQ(*D3DXVec3Cross(&out, &a, &b), D3DXVECTOR3(-3, 6, -3));
    EXPECT_EQ(*D3DXVec3Subtract(&out, &a, &b), D3DXVECTOR3(-3, -3, -3));
    EXPECT_EQ(*D3DXVec3Scale(&out, &a, 2), D3DXVECTOR3(2, 4, 6));
    const D3DXVECTOR3 v(3, 0, 4), zero(0, 0, 0);
    EXPECT_EQ(*D3DXVec3Normalize(&out, &v), D3DXVECTOR3(0.6f, 0, 0.8f));
    EXPECT_EQ(*D3DXVec3Normalize(&out, &zero), zero);
    const D3DXVECTOR2 two = D3DXVector2(1, 2);
    EXPECT_EQ(two, D3DXVECTOR2(1, 2));
    const D3DXCOLOR c = D3DXColor(1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(static_cast<DWORD>(c), 0x40FF8000u);
    EXPECT_EQ(D3DXCOLOR(0x80FF0000u), D3DXCOLOR(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&identity));
}

TEST(D3DXMath, PerspectiveFovLH) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 100.0f);
    const float yScale = 1.0f / std::tan(D3DX_PI / 8); // 2.4142137
    const float q = 100.0f / 99.9f;
    ExpectMatrix(m, D3DXMATRIX(yScale * 0.75f, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -0.1f * q, 0),
                 1e-5f);
    EXPECT_NEAR(m._22, 2.4142137f, 1e-5f);
    EXPECT_NEAR(m._11, 1.8106601f, 1e-5f);
    // The near plane maps to depth 0, the far plane to 1.
    const D3DXVECTOR3 nearPoint(0, 0, 0.1f), farPoint(0, 0, 100.0f);
    D3DXVECTOR3 projected;
    EXPECT_NEAR(D3DXVec3TransformCoord(&projected, &nearPoint, &m)->z, 0.0f, 1e-6f);
    EXPECT_NEAR(D3DXVec3TransformCoord(&projected, &farPoint, &m)->z, 1.0f, 1e-6f);
}

TEST(D3DXMath, LookAtLH) {
    const D3DXVECTOR3 eye(0, 0, 0), at(1, 0, 0), up(0, 1, 0);
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    // Looking along +x: x axis (0, 0, -1), y axis (0, 1, 0), z axis (1, 0, 0), as columns.
    ExpectMatrix(m, D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1));
    const D3DXVECTOR3 back(0, 0, -5), origin(0, 0, 0);
    D3DXMatrixLookAtLH(&m, &back, &origin, &up);
    ExpectMatrix(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));
    // A degenerate camera (eye on the target) is D3DX's matrix of zero axes; nothing guards it.
    D3DXMatrixLookAtLH(&m, &origin, &origin, &up);
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._11, 0.0f);
}

TEST(D3DXMath, RotationYawPitchRollTurnsRollThenPitchThenYaw) {
    D3DXMATRIX m, roll, pitch, yaw, expected;
    D3DXMatrixRotationYawPitchRoll(&m, D3DX_PI / 2, 0, 0);
    ExpectMatrix(m, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.5f, 0.7f);
    D3DXMatrixRotationZ(&roll, 0.7f);
    D3DXMatrixRotationX(&pitch, 0.5f);
    D3DXMatrixRotationY(&yaw, 0.3f);
    expected = roll * pitch * yaw;
    ExpectMatrix(m, expected);
    // The x axis, rolled a quarter turn, points up; pitched a quarter turn after that it stays.
    D3DXMatrixRotationYawPitchRoll(&m, 0, D3DX_PI / 2, D3DX_PI / 2);
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &x, &m);
    EXPECT_NEAR(turned.x, 0, 1e-6f);
    EXPECT_NEAR(turned.y, 0, 1e-6f);
    EXPECT_NEAR(turned.z, 1, 1e-6f);
}

TEST(D3DXMath, InverseAndDeterminant) {
    D3DXMATRIX t, s, r, m;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 4, 8);
    D3DXMatrixRotationY(&r, 0.4f);
    m = s * r * t;
    D3DXMATRIX inverse, identity;
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &m), nullptr);
    EXPECT_NEAR(determinant, 64.0f, 1e-3f);
    D3DXMatrixIdentity(&identity);
    ExpectMatrix(m * inverse, identity, 1e-5f);
    D3DXMatrixInverse(&inverse, nullptr, &t);
    ExpectMatrix(inverse, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1));
    // A singular matrix has no inverse: null, and the output is left alone.
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = identity;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &determinant, &singular), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    ExpectMatrix(untouched, identity);
}

TEST(D3DXMath, Transformation2D) {
    const D3DXVECTOR2 scalingCenter(1, 1), scaling(2, 3), translation(5, 6);
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, &scalingCenter, 0, &scaling, nullptr, D3DX_PI / 2, &translation);
    // (2, 1): scaled about (1, 1) to (3, 1), turned a quarter about the origin to (-1, 3), moved to (4, 9).
    const D3DXVECTOR3 p(2, 1, 0);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    EXPECT_NEAR(out.x, 4, 1e-5f);
    EXPECT_NEAR(out.y, 9, 1e-5f);
    // Scale and translation only, as sprites use it.
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, nullptr, 0, &translation);
    ExpectMatrix(m, D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1));
    // Rotation about a centre: the centre stays.
    const D3DXVECTOR2 centre(3, 4);
    D3DXMatrixTransformation2D(&m, nullptr, 0, nullptr, &centre, 1.0f, nullptr);
    const D3DXVECTOR3 c(3, 4, 0);
    D3DXVec3TransformCoord(&out, &c, &m);
    EXPECT_NEAR(out.x, 3, 1e-5f);
    EXPECT_NEAR(out.y, 4, 1e-5f);
}

TEST(D3DXMath, TransformsAndProducts) {
    D3DXMATRIX t, m;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    const D3DXVECTOR3 v(1, 1, 1);
    D3DXVECTOR3 out;
    EXPECT_EQ(*D3DXVec3TransformNormal(&out, &v, &t), v); // no translation for directions
    EXPECT_EQ(*D3DXVec3TransformCoord(&out, &v, &t), D3DXVECTOR3(2, 3, 4));
    // Multiply applies its first argument first (row vectors).
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixMultiply(&m, &t, &s);
    EXPECT_EQ(*D3DXVec3TransformCoord(&out, &v, &m), D3DXVECTOR3(4, 6, 8));
    D3DXMatrixMultiply(&m, &m, &m);     // out may alias an input
    EXPECT_EQ(m._41, 2 * 2 + 1 * 2.0f); // (2, 4, 6, 1) × (first column 2, 0, 0, 2)
}

} // namespace
