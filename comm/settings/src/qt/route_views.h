// The Qt windows of the station and route dialogs, thin over their models
// (object names are the control ids). Made here so that tests can show
// them without a modal loop.
#pragma once

#include <QDialog>
#include <memory>

namespace commsetup {

class StationDialog;
class IpunitRouteDialog;
class HierarchyDialog;
class LevelDialog;

std::unique_ptr<QDialog> make_station_view(StationDialog& dialog, QWidget* parent);
std::unique_ptr<QDialog> make_ipunit_route_view(IpunitRouteDialog& dialog, QWidget* parent);
std::unique_ptr<QDialog> make_hierarchy_view(HierarchyDialog& dialog, QWidget* parent);
std::unique_ptr<QDialog> make_level_view(LevelDialog& dialog, QWidget* parent);

}  // namespace commsetup
