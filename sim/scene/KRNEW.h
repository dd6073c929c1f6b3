#pragma once
// The simulator's binding to the shape library. So far: the one render
// interface of the 3-D layer, on the display's output surface.

class KrRenderInterface;

// The render interface on screen_output, made on first use; null while there
// is no output surface.
[[nodiscard]] KrRenderInterface* krnew_render_interface();
// Deletes the render interface and makes a new one on the current
// screen_output (after a switch between window and full screen).
void krnew_rebind_render_interface();
// Deletes the render interface (program end, tests).
void krnew_release_render_interface();
