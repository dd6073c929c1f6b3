/*
 * Checks the light intensities a scene gives for surface normals and points, and the rules for
 * changing lights. A scene is filled with an ambient value and suns, locked, and then prepared,
 * which derives the sun vector and intensity that the calculations use. Locking the scene locks
 * its suns too, so their setters belong before lock or after unlock.
 */
#include <gtest/gtest.h>

#include "kr_persp.h"
#include "kr_sun.h"
#include "shape_fixture.h"

namespace {

// Ambient 4096 and one sun of 0x8000 travelling down.
struct SunScene {
  SunScene() {
    lighting.setAmbient(4096);
    sun.SetIntensity(0x8000);
    sun.SetAim(IntPoint3(0, 0, -65536));
    lighting.addLight(&sun);
  }
  KrSceneLighting lighting;
  KrSunLight sun;
};

TEST(Lighting, SunAndAmbient) {
  SunScene scene;
  scene.lighting.lock();
  scene.lighting.prepare();
  EXPECT_EQ(scene.lighting.sumIntensity(), 0x4000);
  EXPECT_EQ(scene.lighting.sunVector(), IntPoint3(0, 0, -1024));
  // The sun's 32768 counts as two halves of 16384. Facing it gives 4096 + 16384 + 16384 = 36864,
  // edge on gives 4096 + 16384 = 20480, and facing away the halves cancel, leaving the ambient
  // 4096.
  struct Case {
    IntPoint3 normal;
    std::int32_t intensity;
  } cases[] = {{{0, 0, 65536}, 36864}, {{65536, 0, 0}, 20480}, {{0, 0, -65536}, 4096}};
  for (const Case& c : cases)
    EXPECT_EQ(scene.lighting.calcIntensity({IntPoint3(5, 6, 7), c.normal}), c.intensity) << c.normal.x << c.normal.z;
  EXPECT_EQ(scene.lighting.calcPointIntensity(IntPoint3(0, 0, 0)), 36864);
  scene.lighting.unlock();
  EXPECT_FALSE(scene.sun.isLocked());
  EXPECT_EQ(kr_current_scene_lighting(), nullptr);
}

TEST(Lighting, NoLightsGiveAmbientAndTwoSunsClamp) {
  KrSceneLighting dark;
  dark.setAmbient(4096);
  dark.prepare();
  EXPECT_EQ(dark.calcIntensity({IntPoint3(0, 0, 0), IntPoint3(0, 0, 65536)}), 4096);

  SunScene scene;
  KrSunLight second;
  second.SetIntensity(0x8000);
  second.SetAim(IntPoint3(0, 0, -65536));
  scene.lighting.addLight(&second);
  scene.lighting.lock();
  scene.lighting.prepare();
  EXPECT_EQ(scene.lighting.calcIntensity({IntPoint3(0, 0, 0), IntPoint3(0, 0, 65536)}), 65535);  // 69632 clamped
  scene.lighting.unlock();
}

TEST(Lighting, SunTurnsIntoObjectSpace) {
  SunScene scene;
  KrPerspectiveCamera camera(IntRect(0, 0, 99, 99), IntRect(-50, 50, 50, -50), 1, 100.0f, false);
  camera.lock();
  scene.lighting.lock();
  FixedTransform rolled;  // the object lies on its side: its +x is world down
  rolled.set(IntEulerAngles(0, 0x4000, 0), IntPoint3(0, 0, 0));
  camera.setObjectTransform(rolled);
  // The object transform has to be set before this call, which turns the sun into that object's
  // space. The world's down then lies in the object's x/y plane, so z must be 0 while the length
  // stays 1024.
  scene.lighting.prepareForSphere(IntPoint3(0, 0, 0), 10);
  const IntPoint3 turned = scene.lighting.sunVector();
  EXPECT_EQ(std::abs(turned.x) + std::abs(turned.y) + std::abs(turned.z), 1024);
  EXPECT_EQ(turned.z, 0);
  scene.lighting.unlock();
  camera.Unlock();
}

TEST(Lighting, ListLimitsAndRemoval) {
  KrSceneLighting lighting;
  KrSunLight suns[11];
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(lighting.addLight(&suns[i]));
  EXPECT_FALSE(lighting.addLight(&suns[10]));  // refused: the list holds ten
  EXPECT_EQ(lighting.lightCount(), 10);
  // This light was refused above, so removing it must leave the ten others alone.
  lighting.removeLight(&suns[10]);
  EXPECT_EQ(lighting.lightCount(), 10);
  lighting.removeLight(&suns[0]);
  EXPECT_EQ(lighting.lightCount(), 9);
}

TEST(Lighting, ShellChecks) {
  shapetest::Reports reports;
  SunScene scene;
  scene.lighting.lock();
  scene.sun.SetAim(IntPoint3(0, 0, 1));
  scene.sun.SetIntensity(1);
  scene.lighting.unlock();
  // The setters report a locked light in shell builds; in other builds the same calls must stay
  // silent.
  if constexpr (!vantor_shell_build) {
    EXPECT_TRUE(reports.texts.empty());
    return;
  }
  EXPECT_TRUE(reports.saw("KrSunLight::SetAim: must call unlock() first", "..\\vantor\\inc\\kr_sun", 100));
  EXPECT_TRUE(reports.saw("KrLight::SetIntensity: must call unlock() first", "..\\vantor\\inc\\kr_light", 181));
}

}  // namespace
