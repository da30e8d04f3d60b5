/*
 * Defines the frame's static seams, each constructed with its own text.
 */
#include "frameseams.h"

TSeam<TFrameLamps> TFrameSeams::Lamps("frame lamps");
TSeam<TDeviceStatusView> TFrameSeams::DeviceStatus("device status window");
TSeam<TDialogParentSource> TFrameSeams::DialogParent("dialog parent");
