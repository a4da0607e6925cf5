-- Builds, changes and inspects Ardour sessions that play the instrument on a
-- MIDI track, run by ardour7-lua on Ardour's dummy audio backend:
--
--   session.lua create DIR NAME lv2|vst3 PHRASE.mid LENGTH_SAMPLES [ID=VALUE]...
--   session.lua automate DIR NAME ID FROM TO START_SECONDS END_SECONDS
--   session.lua keyswitch DIR NAME NOTE
--   session.lua parameters DIR NAME
--   session.lua preset DIR NAME LABEL...
--
-- "create" makes a 48 kHz session with one MIDI track holding the instrument,
-- sets the given parameters (raw values, by parameter ID), puts the MIDI file
-- into the session as one region at the start and sets the session range to
-- LENGTH_SAMPLES. Ardour's Lua API makes no MIDI source from a file without its
-- editor, so the file is copied into the session's MIDI folder and its source
-- and region are written into the saved session document, which Ardour loads
-- like any other. Each command opens one session in one process: Ardour 7.3's
-- interpreter hangs when it closes a session reopened in the same process.
-- "automate" draws a straight line for one parameter and plays it back.
-- "keyswitch" plays one keyswitch note into the track while the session runs.
-- "parameters" prints "ID VALUE" for each of the instrument's parameters as
-- Ardour shows them, and Ardour's block size, then saves the session again.
-- "preset" prints "preset LABEL" for each label Ardour finds a preset of,
-- loads the last one and saves the session.
-- Every failure prints "session.lua: ..." and ends the interpreter with status 1.

local SAMPLE_RATE = 48000
local BLOCK_SIZE = 512
local TRACK_NAME = "Guitar"

-- The instrument's URI and codes, from the clone's IDENTITY file.
local function read_identity()
    local script = debug.getinfo(1, "S").source:gsub("^@", "")
    local root = (script:match("^(.*)/[^/]+$") or ".") .. "/../.."
    local identity = {}
    local f = io.open(root .. "/IDENTITY", "r")
    if not f then return identity end
    for line in f:lines() do
        local key, value = line:match('^([%w_]+)="(.*)"$')
        if key then identity[key] = value end
    end
    f:close()
    return identity
end
local IDENTITY = read_identity()
local LV2_URI = IDENTITY.LV2_URI
-- The framework makes the VST3's class ID from a fixed prefix and the maker's
-- and the plug-in's four-character codes.
local VST3_UID = IDENTITY.MANUFACTURER_CODE and IDENTITY.PLUGIN_CODE
    and ("ABCDEF019182FAEB" .. (IDENTITY.MANUFACTURER_CODE .. IDENTITY.PLUGIN_CODE):gsub(".", function(c)
        return string.format("%02X", c:byte())
    end))

-- Parameter IDs with the names the VST3 shows and their raw ranges. The LV2
-- offers them as properties named after the plug-in's URI and the ID, in raw
-- units; the VST3's controls run from 0 to 1 over the raw range.
local PARAMETERS = {
    { id = "pickup", name = "Pickup", min = 0, max = 2 },
    { id = "articulation", name = "Articulation", min = 0, max = 8 },
    { id = "bridge_volume", name = "Bridge Volume", min = 0, max = 10 },
    { id = "bridge_tone", name = "Bridge Tone", min = 0, max = 10 },
    { id = "neck_volume", name = "Neck Volume", min = 0, max = 10 },
    { id = "neck_tone", name = "Neck Tone", min = 0, max = 10 },
    { id = "output", name = "Output Trim", min = -24, max = 6 },
    { id = "auto_sustain", name = "Auto Sustain", min = 0, max = 1 },
    { id = "pitch_bend_range", name = "Pitch Bend Range", min = 0, max = 6 },
}

local function fail(message)
    print("session.lua: " .. message)
    io.stdout:flush()
    os.exit(1)
end

local function read_file(path)
    local f = io.open(path, "rb")
    if not f then fail("cannot read " .. path) end
    local contents = f:read("a")
    f:close()
    return contents
end

local function write_file(path, contents)
    local f = io.open(path, "wb")
    if not f then fail("cannot write " .. path) end
    f:write(contents)
    f:close()
end

if not LV2_URI or not VST3_UID then fail("cannot read the instrument's identity from the clone's IDENTITY file") end

local function start_engine()
    if AudioEngine:running() then return end
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if not backend or backend:isnil() then fail("no dummy backend") end
    backend:set_device_name("Silence")
    backend:set_sample_rate(SAMPLE_RATE)
    backend:set_buffer_size(BLOCK_SIZE)
    if AudioEngine:start(false) ~= 0 then fail("the audio engine did not start") end
end

local function the_track()
    local route = Session:route_by_name(TRACK_NAME)
    if route:isnil() or route:to_track():isnil() then fail("the session has no track " .. TRACK_NAME) end
    return route:to_track()
end

local function the_instrument()
    local processor = the_track():nth_plugin(0)
    if processor:isnil() then fail("the track holds no plug-in") end
    return processor
end

-- The instrument's automation controls by parameter ID, each with the
-- conversions between raw values and the control's own.
local function parameter_controls(processor)
    local automatable = processor:to_automatable()
    local by_name = {}
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(parameter, false)
        if not control:isnil() then by_name[control:name()] = control end
    end
    local controls = {}
    for _, p in ipairs(PARAMETERS) do
        local control = by_name[p.name] or by_name["property-" .. LV2_URI .. ":" .. p.id]
        if not control then fail("the plug-in has no control for " .. p.id) end
        local lower, upper = control:desc().lower, control:desc().upper
        controls[p.id] = {
            control = control,
            from_raw = function(raw) return lower + (raw - p.min) / (p.max - p.min) * (upper - lower) end,
            to_raw = function(value) return p.min + (value - lower) / (upper - lower) * (p.max - p.min) end,
        }
    end
    return controls
end

local function load(dir, name)
    start_engine()
    if not load_session(dir, name) then fail("cannot load the session " .. dir) end
end

local function save_and_close()
    if Session:save_state("", false, false, false, false, false) ~= 0 then fail("cannot save the session") end
    close_session()
end

-- The MIDI file as a source and a region of the track's playlist, and the
-- session range, written into the saved document.
local function add_phrase_to_document(dir, name, phrase, length_samples)
    local midi_folder = dir .. "/interchange/" .. name .. "/midifiles"
    local file_name = "phrase.mid"
    write_file(midi_folder .. "/" .. file_name, read_file(phrase))

    local document_path = dir .. "/" .. name .. ".ardour"
    local document = read_file(document_path)
    local counter = tonumber(document:match('id%-counter="(%d+)"'))
    if not counter then fail("no id counter in " .. document_path) end
    local source_id, region_id, range_id = counter + 1, counter + 2, counter + 3
    document = document:gsub('id%-counter="%d+"', 'id-counter="' .. (counter + 4) .. '"', 1)

    local length = Temporal.timepos_t(length_samples):str()
    -- The pitch wheel's steps are played as they are, not joined by ramps.
    local source = string.format('<Sources><Source name="%s" type="midi" flags="" id="%d" origin="" natural-position="a0">'
        .. '<InterpolationStyle parameter="midi-pitch-bender-0" style="Discrete"/></Source></Sources>', file_name, source_id)
    local region = string.format('<Region name="phrase" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0"'
        .. ' import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0"'
        .. ' valid-transients="0" start="a0" length="%s@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0"'
        .. ' stretch="1" shift="1" layering-index="0" tags="" contents="0" id="%d" type="midi" first-edit="nothing"'
        .. ' source-0="%d" master-source-0="%d"/>', length, region_id, source_id, source_id)
    local range = string.format('<Locations><Location id="%d" name="session" start="a0" end="%s" flags="IsSessionRange"'
        .. ' locked="0" timestamp="0" cue="0"/></Locations>', range_id, length)

    local replaced
    document, replaced = document:gsub("<Sources/>", source, 1)
    if replaced ~= 1 then fail("the new session already has sources") end
    document, replaced = document:gsub("<Locations/>", range, 1)
    if replaced ~= 1 then fail("the new session already has locations") end
    document, replaced = document:gsub('(<Playlist [^>]-type="midi"[^>]-)/>', "%1>" .. region:gsub("%%", "%%%%") .. "</Playlist>", 1)
    if replaced ~= 1 then fail("no empty MIDI playlist in " .. document_path) end
    write_file(document_path, document)
end

-- Ardour connects a new track to the master bus from another thread a moment
-- later; a session saved before that plays nothing.
local function wait_for_master_connection(track)
    local master = Session:master_out():input()
    local function connected()
        for i = 0, 1 do
            if not track:output():audio(i):connected_to(master:audio(i):name()) then return false end
        end
        return true
    end
    for _ = 1, 500 do
        if connected() then return end
        ARDOUR.LuaAPI.usleep(20000)
    end
    fail("the track's outputs were never connected to the master bus")
end

local function create(dir, name, format, phrase, length_samples, settings)
    start_engine()
    if not create_session(dir, name, SAMPLE_RATE) then fail("cannot create the session " .. dir) end
    local info
    if format == "lv2" then
        info = ARDOUR.LuaAPI.new_plugin_info(LV2_URI, ARDOUR.PluginType.LV2)
    elseif format == "vst3" then
        info = ARDOUR.LuaAPI.new_plugin_info(VST3_UID, ARDOUR.PluginType.VST3)
    else
        fail("unknown plug-in format " .. tostring(format))
    end
    if info:isnil() then fail("Ardour does not know the " .. format .. " plug-in") end

    local midi_in = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
    local stereo_out = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
    -- Not connected to any MIDI input: the region is all the track plays.
    local tracks = Session:new_midi_track(midi_in, stereo_out, true, info, nil, nil, 1, TRACK_NAME,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
    if tracks:size() ~= 1 then fail("cannot add the MIDI track") end
    wait_for_master_connection(the_track())

    local controls = parameter_controls(the_instrument())
    for _, setting in ipairs(settings) do
        local id, value = setting:match("^([%w_]+)=(.+)$")
        if not id or not controls[id] or not tonumber(value) then fail("bad setting " .. setting) end
        controls[id].control:set_value(controls[id].from_raw(tonumber(value)), PBD.GroupControlDisposition.NoGroup)
    end
    -- The LV2 takes new property values as messages in its next blocks.
    if #settings > 0 then ARDOUR.LuaAPI.usleep(300000) end
    save_and_close()

    add_phrase_to_document(dir, name, phrase, length_samples)
end

local function automate(dir, name, id, from, to, start_seconds, end_seconds)
    load(dir, name)
    local entry = parameter_controls(the_instrument())[id]
    if not entry then fail("unknown parameter " .. tostring(id)) end
    local list = entry.control:alist()
    local function point(seconds, raw)
        list:add(Temporal.timepos_t(math.floor(seconds * SAMPLE_RATE)), entry.from_raw(raw), false, false)
    end
    list:clear_list()
    point(0, from)
    point(start_seconds, from)
    point(end_seconds, to)
    entry.control:set_automation_state(ARDOUR.AutoState.Play)
    save_and_close()
end

-- Plays one keyswitch into the running track, as a keyboard would, and gives
-- the instrument time to write its choice back into its parameters.
local function keyswitch(dir, name, note)
    load(dir, name)
    local track = the_track():to_midi_track()
    local parser = ARDOUR.RawMidiParser()
    local function send(status, velocity)
        for _, byte in ipairs({ status, note, velocity }) do
            if parser:process_byte(byte) and not track:write_immediate_event(Evoral.EventType.MIDI_EVENT,
                parser:buffer_size(), parser:midi_buffer()) then
                fail("cannot send the keyswitch")
            end
        end
    end
    send(0x90, 100)
    ARDOUR.LuaAPI.usleep(200000)
    send(0x80, 0)
    ARDOUR.LuaAPI.usleep(500000)
    save_and_close()
end

local function parameters(dir, name)
    load(dir, name)
    if the_track():playlist():n_regions() ~= 1 then fail("the track's playlist holds no region") end
    local controls = parameter_controls(the_instrument())
    for _, p in ipairs(PARAMETERS) do
        print(string.format("%s %.4f", p.id, controls[p.id].to_raw(controls[p.id].control:get_value())))
    end
    print("block " .. Session:get_block_size())
    -- Saved again: the plug-in writes its state as restored in this process.
    save_and_close()
end

local function preset(dir, name, labels)
    load(dir, name)
    local plugin = the_instrument():to_insert():plugin(0)
    local record
    for _, label in ipairs(labels) do
        record = plugin:preset_by_label(label)
        if record == nil then fail("Ardour lists no preset labelled " .. label) end
        print("preset " .. record.label)
    end
    if not plugin:load_preset(record) then fail("Ardour could not load the preset " .. record.label) end
    save_and_close()
end

local function run()
    local command = arg[1]
    if command == "create" and #arg >= 6 then
        local settings = {}
        for i = 7, #arg do settings[#settings + 1] = arg[i] end
        create(arg[2], arg[3], arg[4], arg[5], math.tointeger(tonumber(arg[6])), settings)
    elseif command == "automate" and #arg == 8 then
        automate(arg[2], arg[3], arg[4], tonumber(arg[5]), tonumber(arg[6]), tonumber(arg[7]), tonumber(arg[8]))
    elseif command == "keyswitch" and #arg == 4 then
        keyswitch(arg[2], arg[3], tonumber(arg[4]))
    elseif command == "parameters" and #arg == 3 then
        parameters(arg[2], arg[3])
    elseif command == "preset" and #arg >= 4 then
        local labels = {}
        for i = 4, #arg do labels[#labels + 1] = arg[i] end
        preset(arg[2], arg[3], labels)
    else
        fail("usage: session.lua create|automate|keyswitch|parameters|preset ...")
    end
end

-- A Lua error would leave the interpreter waiting with the engine running.
local ok, message = pcall(run)
if not ok then fail(tostring(message)) end
