/*
 * Gathers the program's shared classes into one compile-time list and includes the headers that
 * declare them. Nothing is created or stored here: the list exists only as the template arguments
 * of WiredServices. Code that takes a ServiceList<Ts...> can deduce the pack from it and repeat a
 * step for each type. A class that is looked up but not listed escapes such a step, so a new
 * service needs its entry here as well as its wiring.
 */
#pragma once

#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
#include "app/api/request_texts.h"
#include "app/api/terminals_rest_client.h"
#include "app/libs/orvane_core/services/service_orvane_base_url.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/alert_presenter.h"
#include "app/services/amqp_port_probe.h"
#include "app/services/base_cache_manager.h"
#include "app/services/link_sequence.h"
#include "app/services/service_app_context.h"
#include "app/services/service_assets.h"
#include "app/services/service_auth.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_dish_images.h"
#include "app/services/service_display_scale.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_stale_order.h"
#include "app/services/service_terminals.h"
#include "app/services/settings_pin_guard.h"
#include "app/tools/tools_mapper.h"
#include "app/tools/tools_mapper_decimal.h"
#include "configs/config.h"
#include "support/app/support_di.h"
#include "support/app/watchdog_notifier.h"
#include "support/libs/figma/tools_figma.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/translator/translator_service.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"
#include "support/utils/utils_timer.h"

// Empty on purpose, as the types are carried in the parameters and no member of them is ever
// built. That is why an abstract class such as Config can stand in the list. An object of this
// type holds no data and can be passed by value simply to let a function template deduce Ts.
template <class... Ts>
struct ServiceList {};

// Every type the program looks up. The start-up fails with the name of the first one the
// wiring left out, so nothing is missing quietly.
using WiredServices =
    ServiceList<Config, Scheduler, ServiceLogSender, ToolsDelay, ToolsStorage, ToolsFlushbar,
                ToolsNavigator, ToolsDate, ToolsDevice, ToolsMapper, ToolsFigma, ToolsEventBus,
                ToolsVersionChecker, TranslatorService, ToolsProgressIndicator, WrapperPlatform,
                WrapperPackageInfo, UtilsTimer, Logger, LimitedConsoleOutput, Translate,
                ServiceOrvaneBuildConfig, ServiceOrvaneDesign, ServiceOrvaneDebug,
                ServiceOrvaneBaseUrl, BaseCacheManager, ServiceAssets, ServiceDishImages,
                ServiceAuth, ServicePayloads, ServiceTerminals, SettingsPinGuard, ServiceAppContext,
                ServiceConnectionHealth, ServiceDevice, ServiceStaleOrder, AmqpPortProbe,
                ServiceRabbit, AuthRestClient, PayloadsRestClient, TerminalsRestClient,
                ServiceDisplayScale, ToolsMapperDecimal, ErrorReportingClient, LinkSequence,
                AlertPresenter, RequestTexts, ErrorAlertPresenter, WatchdogNotifier>;
