#pragma once
// The simulator's binding to the shape library: the scene and map cameras,
// the render interface on the display's output surface, the sun and the
// scene lighting; camera records turned into set cameras; the world render
// that queues the frame's objects with the scene and draws it; the main
// 3-D view.

#include <cstdint>

#include "m_base.h"

class KrOrthogonalCamera;
class KrPerspectiveCamera;
class KrRenderInterface;
class KrSceneLighting;
struct DrawRecord;
struct Kr_CAM;

// The render interface on screen_output, made on first use; null while there
// is no output surface.
[[nodiscard]] KrRenderInterface* krnew_render_interface();
// Deletes the render interface and makes a new one on the current
// screen_output (after a switch between window and full screen).
void krnew_rebind_render_interface();
// Deletes the render interface (program end, tests).
void krnew_release_render_interface();

// The two cameras, made at first use on the render size (near distance 512).
[[nodiscard]] KrPerspectiveCamera& krnew_scene_camera();
[[nodiscard]] KrOrthogonalCamera& krnew_map_camera();

// The sun: aim (0, 65536, 0) turned by (pitch -9466, roll 0, heading 40049),
// intensity 32768.
void krnew_sun_setup();
[[nodiscard]] IntPoint3 krnew_sun_aim();
// The scene lighting holds the sun; ambient 4096.
void krnew_lighting_setup();
[[nodiscard]] KrSceneLighting& krnew_scene_lighting();

// Sets the scene camera from the record: viewports (a 64-degree field at the
// record's scale, the world viewport moved by offset / 2), placement from
// the view and eye angles (combined into angles), and the screen clip.
void krnew_set_view_camera(Kr_CAM& record, IntEulerAngles& angles, std::int32_t offset);
// The same for the map camera, top down at scale; the view angles reset.
void krnew_set_map_camera(Kr_CAM& record, IntEulerAngles& angles, float scale);

// Called before and after the world render's object pass.
using KrnewRenderHook = void (*)(DrawRecord* const* objects, std::int32_t count);
void krnew_set_render_hooks(KrnewRenderHook before, KrnewRenderHook after);

// The world from the record's eye: sounds follow, objects are animated and
// queued by their shape kind, marked with their screen positions, their
// routines run, and the scene is rendered. Nothing without an eye.
void krnew_render_world(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count);
// The strategic map's terrain in two halves.
void krnew_render_map(Kr_CAM& record);
// Objects alone (no terrain), flags 8.
void krnew_render_objects(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count);
// The player's external stores beside the aircraft.
void krnew_draw_player_stores(std::int32_t flags);
// The stores order of the player's aircraft seen from eye: after it when the
// eye is more than 30 below the aircraft's plane.
[[nodiscard]] std::int32_t krnew_player_stores_order(const IntPoint3& eye);

// The main 3-D view of a frame (force on the cockpit's full repaint).
void sim_draw_3d_view(std::int16_t repaint_count);
void sim_draw_world_view(bool force);
