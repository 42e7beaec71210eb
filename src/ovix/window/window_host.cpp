#include "window/window_host.h"

#include "window/deploy.h"
#include "window/edge_glow.h"
#include "window/first_run.h"
#include "window/guardian_control.h"
#include "window/handoff.h"
#include "window/orb_menu.h"
#include "window/orb_mode.h"
#include "window/sidebar_tools.h"
#include "window/tray.h"
#include "window/vision_forward.h"

namespace ovix {

WindowParts::WindowParts(WindowHost& host, Modules& mods, QObject* parent, const PartTimings& timings) {
    handoff = new Handoff(host, mods, timings, parent);
    deploy = new DeployJobs(host, mods, *handoff, parent);
    DeployJobs* d = deploy;
    handoff->deploy_dir = [d](const QString& dir, const QString& repo, bool auto_) { d->_deploy_dir(dir, repo, auto_); };
    vision = new VisionForward(host, mods, timings, parent);
    edge = new EdgeGlowControl(host, mods, vision, parent);
    EdgeGlowControl* e = edge;
    vision->update_edge_glow = [e]() { e->_update_edge_glow(); };
    orb = new OrbMode(host, mods, timings, parent);
    tray = new Tray(host, *orb, parent);
    orb_menu = new OrbMenu(host, mods, *orb, vision, parent);
    guardian = new GuardianControl(host, mods, *orb, *orb_menu, vision, parent);
    orb->tray = tray;
    orb->menu = orb_menu;
    orb->guardian_control = guardian;
    orb->vision = vision;
    orb->_init_float_orb();
    first_run = new FirstRun(host, mods, *guardian, timings, parent);
    sidebar_tools = new SidebarTools(host, mods, *handoff, parent);
}

WindowParts::~WindowParts() = default;

bool WindowParts::custom_event(QEvent* e) { return handoff && handoff->custom_event(e); }

void WindowParts::shutdown() {
    if (vision) vision->shutdown();
    if (edge) edge->shutdown();
    if (orb) orb->shutdown();
    if (tray) tray->shutdown();
}

void WindowParts::change_event(QEvent* e) {
    if (orb) orb->change_event(e);
}

}  // namespace ovix
