// The job monitor calls this after every progress record it takes; the live
// energy and temperature graph windows extend their curves here. Until those
// windows exist there is nothing to extend: the series themselves
// (doc.liveTime, doc.liveEnergy, doc.liveTemperature) grow in any case.
#include "document/gui/gl_child.h"

void GLChild::updateLiveGraphs() {}
