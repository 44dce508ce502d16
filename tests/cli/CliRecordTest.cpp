// The record of a chain's answer as zwhois gives it: "record" under --json, and --brief.
#include "tests/cli/CliFixture.h"

namespace clitest {
namespace {

// A thin registry's record pointing at the registrar, and the registrar's thick one: the
// registry's dates, status and name servers win, the registrar's contacts and registrant.
const std::string kRegistry =
    "Domain Name: EXAMPLE.TEST\r\nRegistrar WHOIS Server: whois.b.test\r\n"
    "Registrar URL: http://registry-view.test\r\nCreation Date: 2001-03-21T05:00:00Z\r\n"
    "Registry Expiry Date: 2030-03-21T05:00:00Z\r\nRegistrar: Example Registrar, Inc.\r\n"
    "Registrar IANA ID: 9999\r\nDomain Status: clientTransferProhibited "
    "https://icann.org/epp#clientTransferProhibited\r\nName Server: NS1.EXAMPLE.TEST\r\n"
    "Name Server: NS2.EXAMPLE.TEST\r\nDNSSEC: unsigned\r\n";
const std::string kRegistrar =
    "Domain Name: example.test\r\nRegistrar URL: http://registrar.test\r\n"
    "Creation Date: 2001-03-22T00:00:00Z\r\nRegistrar: Example Registrar, Inc.\r\n"
    "Registrar Abuse Contact Email: abuse@registrar.test\r\n"
    "Registrar Abuse Contact Phone: +1.5555550100\r\nDomain Status: ok\r\n"
    "Registrant Organization: Holder Ltd\r\nRegistrant Country: JP\r\n"
    "Registrant Email: REDACTED FOR PRIVACY\r\n";
const std::string kNetwork =
    "NetRange:       192.0.2.0 - 192.0.2.255\r\nCIDR:           192.0.2.0/24\r\n"
    "NetName:        TEST-NET-1\r\nNetHandle:      NET-192-0-2-0-1\r\n"
    "OriginAS:       AS64500\r\nOrganization:   Example Networks (EXN)\r\n"
    "Country:        US\r\n";

// The registry's record of gone.test, naming a registrar that refuses connections.
std::string Gone(std::string text) {
    text.replace(text.find("EXAMPLE.TEST"), 12, "GONE.TEST");
    text.replace(text.find(sb::kWhoisB), 12, sb::kRefused);
    return text;
}

TEST_F(CliTest, RecordInJsonAndBrief) {
    REQUIRE_SANDBOX();
    WriteFile("Servhit.key", "Domain Name:\r\nNetRange:\r\n");
    FakeServer registry(sb::kWhoisAAddr, 43,
                        FakeServer::AnswerByQuery({{"example.test", Answer(kRegistry)},
                                                   {"gone.test", Answer(Gone(kRegistry))},
                                                   {"bare.test", Answer("Domain Name: BARE.TEST")},
                                                   {"192.0.2.1", Answer(kNetwork)}},
                                                  Answer("No match for the query.")));
    FakeServer registrar(sb::kWhoisBAddr, 43, FakeServer::Answer(Answer(kRegistrar)));
    const std::string domain =
        R"j({"name":"example.test","registrar":{"name":"Example Registrar, Inc.",)j"
        R"j("iana_id":"9999","url":"http://registrar.test","abuse_email":"abuse@registrar.test",)j"
        R"j("abuse_phone":"+1.5555550100"},"created":"2001-03-21T05:00:00Z","updated":null,)j"
        R"j("expires":"2030-03-21T05:00:00Z","status":["clientTransferProhibited"],)j"
        R"j("nameservers":["ns1.example.test","ns2.example.test"],"dnssec":false,)j"
        R"j("registrant":{"organization":"Holder Ltd","country":"JP"},)j"
        R"j("redacted":["registrant_email"],"network":null})j";
    const std::string network =
        R"j({"name":null,"registrar":null,"created":null,"updated":null,"expires":null,)j"
        R"j("status":[],"nameservers":[],"dnssec":null,"registrant":null,"redacted":[],)j"
        R"j("network":{"range":"192.0.2.0 - 192.0.2.255","cidr":"192.0.2.0/24",)j"
        R"j("name":"TEST-NET-1","handle":"NET-192-0-2-0-1",)j"
        R"j("organization":"Example Networks (EXN)","country":"US","origin_as":"AS64500",)j"
        R"j("registry":"whois.a.test"}})j";
    // The domain's lines under --brief, alike with or without the registrar's answer.
    const std::string brief = "  registrar:    Example Registrar, Inc. (IANA 9999)\n"
                              "  created:      2001-03-21T05:00:00Z\n"
                              "  expires:      2030-03-21T05:00:00Z\n"
                              "  status:       clientTransferProhibited\n"
                              "  name servers: ns1.example.test, ns2.example.test\n";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out; // --json: each line's "record" member; otherwise the whole output
        std::string err;
    } rows[] = {
        {"json: a domain, a network, no match",
         {"--json", "-h", sb::kWhoisA, "example.test", "192.0.2.1", "missing.test"},
         1,
         domain + "\n" + network + "\nnull\n",
         ""},
        {"brief: a domain, no match, a network",
         {"--brief", "-h", sb::kWhoisA, "example.test", "missing.test", "192.0.2.1"},
         1,
         "example.test\n" + brief +
             "192.0.2.1\n"
             "  network:      192.0.2.0 - 192.0.2.255 (192.0.2.0/24)\n"
             "  name:         TEST-NET-1\n"
             "  owner:        Example Networks (EXN), US\n"
             "  origin:       AS64500\n"
             "  registry:     whois.a.test\n",
         "zwhois: missing.test: no match\n"},
        // Without the registrar's answer the registry's record is all there is: not asked,
        // or refused.
        {"brief: the registrar refused",
         {"--brief", "-h", sb::kWhoisA, "gone.test"},
         0,
         "gone.test\n" + brief,
         "zwhois: refused.a.test: connection refused\n"},
        {"brief: the registrar not asked",
         {"--brief", "--no-recursion", "-h", sb::kWhoisA, "example.test"},
         0,
         "example.test\n" + brief,
         ""},
        {"brief: a hit with no field to show",
         {"--brief", "-h", sb::kWhoisA, "bare.test"},
         0,
         "bare.test\n  (no fields read)\n",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RunResult r = Run(row.args);
        EXPECT_EQ(r.status, row.status) << r.err;
        std::string out = r.out, want = row.out;
        if (row.args[0] == "--json") {
            // Compared as JSON values: members in any order, every one of them.
            out.clear();
            want.clear();
            for (const std::string& line : Lines(r.out)) {
                const Json json = ParseJson(line);
                ASSERT_FALSE(json.is_discarded()) << line;
                out += json["record"].dump() + "\n";
            }
            for (const std::string& line : Lines(row.out))
                want += ParseJson(line).dump() + "\n";
        }
        EXPECT_EQ(out, want);
        EXPECT_EQ(r.err, row.err);
    }
}

} // namespace
} // namespace clitest
