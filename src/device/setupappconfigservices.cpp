/*
 * Defines the hooks, which stay empty until a subsystem assigns them.
 */
#include "setupappconfigservices.h"

std::function<QWidget*(QWidget*)> TSetupAppConfigServices::CreateDevicePage;
std::function<bool(QWidget*)> TSetupAppConfigServices::ApplyDevicePage;
std::function<void()> TSetupAppConfigServices::RebuildDatabase;
