// The heavy headers nearly every library source pulls in, parsed once for the clang syntax
// pass instead of once per source.
#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtQml>
#include <QCoro/QCoroTask>
#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>
