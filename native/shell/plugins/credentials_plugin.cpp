// "credentials": secrets in the desktop's Secret Service (libsecret), one item
// per service and account. A secret is only ever handed to libsecret or back
// to the page: never logged, written to a file or put into an error text.
#include <strings.h>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

// The schema's name and both attributes take part in finding an item, so changing any of them
// would leave stored credentials unfindable. It is built once, on first use, and shared by all
// worker threads.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    // Zeroed, so the entry after "account" has no name, which ends the attribute list.
    SecretSchema s{};
    s.name = "com.proselane.app.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// secret_password_free clears the memory before releasing it; a plain g_free would leave the
// secret behind.
struct SecretFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};

// A null raw is allowed and reads as "unknown error", for a call that failed without saying why.
std::string store_error(const char* what, GError* raw) {
  GErrorPtr err(raw);
  return fmt::format("failed to {} in the credential store: {}", what, err ? err->message : "unknown error");
}

// Both names are required and non-empty, so each request is tied to one service and one account.
Result<std::pair<std::string, std::string>> identity(const PluginCall& call) {
  auto service = string_arg(call, "service");
  if (!service) return std::unexpected(service.error());
  auto account = string_arg(call, "account");
  if (!account) return std::unexpected(account.error());
  if (service->empty()) return std::unexpected(arg_error(call, "service", "must not be empty"));
  if (account->empty()) return std::unexpected(arg_error(call, "account", "must not be empty"));
  return std::pair{*service, *account};
}

// The libsecret calls here block until the Secret Service answers, which may take as long as the
// user needs to unlock the keyring, so this belongs on a worker thread. An unknown command is
// refused before its arguments are looked at.
Result<Json> run_credentials_command(PluginCall& call) {
  const std::string& c = call.command;
  if (c != "get" && c != "set" && c != "delete")
    return std::unexpected(fmt::format("Command plugin:credentials|{} not found", c));
  auto id = identity(call);
  if (!id) return std::unexpected(id.error());
  const auto& [service, account] = *id;
  GError* err = nullptr;

  if (c == "get") {
    std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_sync(
        credential_schema(), nullptr, &err, "service", service.c_str(), "account", account.c_str(), nullptr));
    // Checked first, since a failed lookup returns null as well. Null without an error means no
    // such item, and the page gets null, which it can tell from a stored empty string.
    if (err) return std::unexpected(store_error("read a credential", err));
    if (!secret) return Json(nullptr);
    return Json(std::string(secret.get()));
  }
  if (c == "set") {
    // Never echo the value, not even in an argument error.
    auto it = call.args.is_object() ? call.args.find("secret") : call.args.end();
    if (!call.args.is_object() || it == call.args.end())
      return std::unexpected(arg_error(call, "secret", "command set missing required key secret"));
    if (!it->is_string()) return std::unexpected(arg_error(call, "secret", "expected a string"));
    // A reference into the call's own arguments, not a copy, so the wipe below clears the string
    // the call holds.
    std::string& secret = it->get_ref<std::string&>();
    // For people browsing their keyring; lookups don't use it. Product "App", service "mail" and
    // account "anna" give "App: mail (anna)".
    std::string label = fmt::format("{}: {} ({})", call.app.product_name(), service, account);
    // An item with the same service and account is updated, not doubled.
    gboolean ok = secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             secret.c_str(), nullptr, &err, "service", service.c_str(), "account",
                                             account.c_str(), nullptr);
    // Done before the result is checked, so a failed store is wiped too. Unlike memset, this call
    // is not dropped by the compiler as a write nobody reads.
    explicit_bzero(secret.data(), secret.size());
    if (!ok) return std::unexpected(store_error("store a credential", err));
    return Json(nullptr);
  }
  gboolean removed = secret_password_clear_sync(credential_schema(), nullptr, &err, "service", service.c_str(),
                                                "account", account.c_str(), nullptr);
  // Finding nothing to delete is no error: the page gets false, and true when an item was removed.
  if (err) return std::unexpected(store_error("delete a credential", err));
  return Json(removed == TRUE);
}

class CredentialsPlugin final : public Plugin {
 public:
  std::string name() const override { return "credentials"; }
  void handle(PluginCall call) override {
    // The lambda is mutable because "set" overwrites the secret inside the call it owns. Answering
    // from the worker is fine, as a Reply accepts any thread.
    run_async([call = std::move(call)]() mutable {
      reply_with(call.reply, "plugin:credentials|" + call.command, [&] { return run_credentials_command(call); });
    });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_credentials_plugin() { return std::make_unique<CredentialsPlugin>(); }

}  // namespace hostkit::plugins
