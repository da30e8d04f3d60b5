/*
 * Defines the static hooks, which stay empty until something assigns them.
 */
#include "frameservices.h"

std::function<void(TTemplateWin*)> TFrameServices::ConnectLamps;
std::function<void(QWidget*)> TFrameServices::ShowDeviceStatus;
std::function<QWidget*()> TFrameServices::DialogParent;
