// The installed-state refresh: brings the catalogue's installed flags in step with
// the faces Windows lists.
#pragma once

void RefreshInstalledState();
