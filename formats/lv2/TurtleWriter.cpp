// Writes the LV2 bundle's Turtle from the parameter table, at build time, so the ports a host
// reads are the parameters the plug-in has: manifest.ttl, dsp.ttl (the plug-in and its ports)
// and ui.ttl (the editor).
//   quorvane-lv2-turtle <bundle folder> <DSP binary file name> <editor binary file name>
#include "Lv2Ports.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
using namespace quorvane;

// The plug-in's identity in all three files: the manifest, the port groups and the editor's
// notifications refer to it, so they must all be built from this one string.
const std::string pluginUri = QUORVANE_LV2_URI;
// Must stay below pluginUri, because namespace-scope strings in one source file are initialised in
// order of definition.
const std::string uiUri = pluginUri + "#ui";

// Prefixes hold only within one Turtle document, so each of the three writers starts with this
// block.
const char* prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// A Turtle decimal: always with a point, exact enough to give back the same float.
std::string number (float value)
{
    // Nine significant digits identify any float, and the longest finite result, such as
    // -1.17549435e-38, fits easily.
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", static_cast<double> (value));
    std::string result = text;
    // 20 becomes "20.0", while 0.5 stays as it is. 1e+10 is left alone too, since a suffix after
    // an exponent would not be a valid number.
    if (result.find_first_of (".e") == std::string::npos)
        result += ".0";
    return result;
}

// Writes the opening properties of a port, without its brackets. With `last` true the name line
// ends in a semicolon and another property must follow. `type` comes right after "lv2:", so only
// further types in it carry their own prefix. Symbol and name are written unescaped, so they must
// not contain quotes or backslashes.
void writePort (std::ostream& out, std::uint32_t index, const char* type, const char* symbol, const char* name, bool last)
{
    out << "\t\ta lv2:" << type << " ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
        << "\t\tlv2:name \"" << name << "\"" << (last ? " ;\n" : "\n");
}

// Leaves the maximum without a semicolon or newline, so the caller can either add a property with
// " ;" or close the port.
void writeRange (std::ostream& out, float minimum, float maximum, float defaultValue)
{
    out << "\t\tlv2:default " << number (defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << number (minimum) << " ;\n"
        << "\t\tlv2:maximum " << number (maximum);
}

void writeDsp (std::ostream& out)
{
    // The stereo pairs as groups, so hosts that make one stream of a group (GStreamer) see one
    // stereo input and one stereo output rather than four mono ones.
    out << prefixes
        << "<" << pluginUri << "#in>\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"in\" ;\n\tlv2:name \"Input\" .\n\n"
        << "<" << pluginUri << "#out>\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"out\" ;\n\tlv2:name \"Output\" .\n\n"
        << "<" << pluginUri << ">\n"
        << "\ta lv2:Plugin , lv2:SpatialPlugin , doap:Project ;\n"
        << "\tdoap:name \"" << QUORVANE_PRODUCT_NAME << "\" ;\n"
        << "\tdoap:maintainer [ foaf:name \"" << QUORVANE_COMPANY_NAME << "\" ] ;\n"
        << "\tlv2:minorVersion " << QUORVANE_VERSION_MINOR << " ;\n"
        << "\tlv2:microVersion " << QUORVANE_VERSION_PATCH << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
        << "\tpg:mainInput <" << pluginUri << "#in> ;\n"
        << "\tpg:mainOutput <" << pluginUri << "#out> ;\n"
        << "\tlv2:port [\n";

    // Indexed by port number, so the four audio ports must be numbered from 0 in this order; the
    // even/odd test for left and right below relies on the same numbering.
    const char* audioNames[] { "Left In", "Right In", "Left Out", "Right Out" };
    for (std::uint32_t i = lv2::inLeft; i <= lv2::outRight; ++i)
    {
        const bool input = i <= lv2::inRight;
        writePort (out, i, input ? "InputPort , lv2:AudioPort" : "OutputPort , lv2:AudioPort", lv2::audioSymbols[i], audioNames[i], true);
        // Each port closes by opening the next one, so another port must always follow; the
        // latency port ends the list.
        out << "\t\tpg:group <" << pluginUri << (input ? "#in" : "#out") << "> ;\n"
            << "\t\tlv2:designation " << (i % 2 == 0 ? "pg:left" : "pg:right") << "\n"
            << "\t] , [\n";
    }

    // The position in the table decides the port index, so reordering the parameters renumbers the
    // ports.
    for (std::size_t i = 0; i < parameters::all.size(); ++i)
    {
        const auto& parameter = *parameters::all[i];
        writePort (out, lv2::parameterPort (i), "InputPort , lv2:ControlPort", parameter.id, parameter.name, true);
        writeRange (out, parameter.minimum, parameter.maximum, parameter.defaultValue);
        // Toggled takes precedence: a switch with a step of 1 is not also marked as an integer.
        if (parameter.toggle)
            out << " ;\n\t\tlv2:portProperty lv2:toggled";
        else if (parameter.step == 1.0f)
            out << " ;\n\t\tlv2:portProperty lv2:integer";
        if (std::string (parameter.label) == "%")
            out << " ;\n\t\tunits:unit units:pc";
        out << "\n\t] , [\n";
    }

    // This symbol and output_correlation below are repeated in writeUi's port notifications and
    // must match there.
    writePort (out, lv2::inputPeak, "OutputPort , lv2:ControlPort", "input_peak", "Input Peak", true);
    writeRange (out, 0.0f, 1.0f, 0.0f);
    out << "\n\t] , [\n";
    writePort (out, lv2::outputCorrelation, "OutputPort , lv2:ControlPort", "output_correlation", "Output Correlation", true);
    writeRange (out, -1.0f, 1.0f, 1.0f);
    out << "\n\t] , [\n";
    writePort (out, lv2::latency, "OutputPort , lv2:ControlPort", "latency", "Latency", true);
    // An empty range at zero: the only latency that can be reported is 0 samples.
    writeRange (out, 0.0f, 0.0f, 0.0f);
    // The full stop after the bracket ends the whole plug-in description, so new ports have to go
    // before this one.
    out << " ;\n\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI\n"
        << "\t] .\n";
}

// The idle interface is listed twice because the editor both needs the host to call it and
// provides the function to be called.
void writeUi (std::ostream& out)
{
    out << prefixes
        << "<" << uiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:noUserResize ;\n"
        << "\tlv2:extensionData ui:idleInterface ;\n"
        << "\tui:portNotification [\n"
        << "\t\tui:plugin <" << pluginUri << "> ;\n\t\tlv2:symbol \"input_peak\" ;\n\t\tui:protocol ui:floatProtocol\n"
        << "\t] , [\n"
        << "\t\tui:plugin <" << pluginUri << "> ;\n\t\tlv2:symbol \"output_correlation\" ;\n\t\tui:protocol ui:floatProtocol\n"
        << "\t] .\n";
}

// The binary names are relative references, resolved against the bundle folder, and are written as
// given, so they must be valid inside a URI. The two seeAlso names must match the files main
// writes.
void writeManifest (std::ostream& out, const std::string& dspBinary, const std::string& uiBinary)
{
    out << prefixes
        << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << dspBinary << "> ;\n\tui:ui <" << uiUri << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << uiUri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << uiBinary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
}

template <typename Write>
bool writeFile (const std::string& path, Write&& write)
{
    // Binary mode keeps the newlines the same on every platform.
    std::ofstream out { path, std::ios::binary };
    write (out);
    // Closing flushes the buffer, so the check below also catches a failed last write; a failed
    // open leaves the stream in error and ends there too.
    out.close();
    if (out)
        return true;
    std::cerr << "quorvane-lv2-turtle: cannot write " << path << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: quorvane-lv2-turtle <bundle folder> <DSP binary> <editor binary>\n";
        return 2;
    }
    const std::string folder = argv[1];
    // Stops at the first failure and leaves files already written in place. The folder must exist,
    // as opening a stream does not create it.
    const bool written = writeFile (folder + "/manifest.ttl", [&] (std::ostream& out) { writeManifest (out, argv[2], argv[3]); })
                      && writeFile (folder + "/dsp.ttl", writeDsp)
                      && writeFile (folder + "/ui.ttl", writeUi);
    return written ? 0 : 1;
}
