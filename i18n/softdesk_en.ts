<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>softdesk</name>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Could not launch </translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>According to </source>
        <translation>According to </translation>
    </message>
    <message>
        <source>You can request the removal of personal data</source>
        <translation>You can request the removal of personal data</translation>
    </message>
    <message>
        <source>by mail </source>
        <translation>by mail </translation>
    </message>
    <message>
        <source>coming_soon</source>
        <translation>Coming soon</translation>
    </message>
    <message>
        <source>An error occurred while retrieving data. Please reload your data using the button below.</source>
        <translation>An error occurred while retrieving data. Please reload your data using the button below.</translation>
    </message>
    <message>
        <source>Unable to establish connection with PBX servers</source>
        <translation>Unable to establish connection with PBX servers</translation>
    </message>
    <message>
        <source>STUN server</source>
        <translation>STUN server</translation>
    </message>
    <message>
        <source>Your SIP account is logged in from another device. If it wasn’t you, contact </source>
        <translation>Your SIP account is logged in from another device. If it wasn’t you, contact </translation>
    </message>
    <message>
        <source>support.</source>
        <translation>support.</translation>
    </message>
    <message>
        <source>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </source>
        <translation>You cannot make or receive calls. The project is inactive. To activate, contact the project administrator or </translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>The application could not start.</source>
        <translation>The application could not start.</translation>
    </message>
    <message>
        <source>SIP account name / Email</source>
        <translation>SIP account name / Email</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Forgot your password?</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Sign in with</source>
        <translation>Sign in with</translation>
    </message>
    <message>
        <source>Authentication in progress</source>
        <translation>Authentication in progress</translation>
    </message>
    <message>
        <source>Authentication failure</source>
        <translation>Authentication failure</translation>
    </message>
    <message>
        <source>Select SIP account:</source>
        <translation>Select SIP account:</translation>
    </message>
    <message>
        <source>You can not use this SIP account</source>
        <translation>You can not use this SIP account</translation>
    </message>
    <message>
        <source>No sip accounts</source>
        <translation>No sip accounts</translation>
    </message>
    <message>
        <source>Username is empty</source>
        <translation>Username is empty</translation>
    </message>
    <message>
        <source>Username too short</source>
        <translation>Username too short</translation>
    </message>
    <message>
        <source>Username too long</source>
        <translation>Username too long</translation>
    </message>
    <message>
        <source>Username contains invalid characters</source>
        <translation>Username contains invalid characters</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>Password is empty</translation>
    </message>
    <message>
        <source>Password too short</source>
        <translation>Password too short</translation>
    </message>
    <message>
        <source>Password too long</source>
        <translation>Password too long</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Please provide correct account</source>
        <translation>Please provide correct account</translation>
    </message>
    <message>
        <source>Unexpected error occurred</source>
        <translation>Unexpected error occurred</translation>
    </message>
    <message>
        <source>Not found request error occurred</source>
        <translation>Not found request error occurred</translation>
    </message>
    <message>
        <source>Connection request timeout</source>
        <translation>Connection request timeout</translation>
    </message>
    <message>
        <source>Send timeout in connection with API server</source>
        <translation>Send timeout in connection with API server</translation>
    </message>
    <message>
        <source>Connection receive timeout</source>
        <translation>Connection receive timeout</translation>
    </message>
    <message>
        <source>Invalid SSL certificate</source>
        <translation>Invalid SSL certificate</translation>
    </message>
    <message>
        <source>Request Cancelled</source>
        <translation>Request Cancelled</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>Service unavailable</translation>
    </message>
    <message>
        <source>Unauthorized request error occurred</source>
        <translation>Unauthorized request error occurred</translation>
    </message>
    <message>
        <source>Error due to a conflict</source>
        <translation>Error due to a conflict</translation>
    </message>
    <message>
        <source>Too many requests</source>
        <translation>Too many requests</translation>
    </message>
    <message>
        <source>Internal Server Error</source>
        <translation>Internal Server Error</translation>
    </message>
    <message>
        <source>Unable to process the data</source>
        <translation>Unable to process the data</translation>
    </message>
    <message>
        <source>STUN server is too short</source>
        <translation>STUN server is too short</translation>
    </message>
    <message>
        <source>STUN server is too long</source>
        <translation>STUN server is too long</translation>
    </message>
    <message>
        <source>STUN server is wrong format</source>
        <translation>STUN server is wrong format</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>sec</translation>
    </message>
    <message>
        <source>Invalid sender or recipient number. Please try again or contact </source>
        <translation>Invalid sender or recipient number. Please try again or contact </translation>
    </message>
    <message>
        <source>An error has occurred, please try again or contact </source>
        <translation>An error has occurred, please try again or contact </translation>
    </message>
    <message>
        <source>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </source>
        <translation>The number from which an attempt was made to send SMS does not support sending SMS or has been deleted from the project. Please contact </translation>
    </message>
    <message>
        <source>Your user has been removed from the current project. Please contact </source>
        <translation>Your user has been removed from the current project. Please contact </translation>
    </message>
    <message>
        <source>The limit for sending SMS messages from this number has been reached. Please contact </source>
        <translation>The limit for sending SMS messages from this number has been reached. Please contact </translation>
    </message>
    <message>
        <source>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</source>
        <translation>There are not enough funds on the project balance to send SMS messages. Please contact the project administrator.</translation>
    </message>
    <message>
        <source>Maximum SMS message length reached.</source>
        <translation>Maximum SMS message length reached.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Do not disturb 1h</source>
        <translation>Do not disturb 1h</translation>
    </message>
    <message>
        <source>Do not disturb all day</source>
        <translation>Do not disturb all day</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>Do not disturb</translation>
    </message>
    <message>
        <source>Less than week ago</source>
        <translation>Less than week ago</translation>
    </message>
    <message>
        <source>Less than day ago</source>
        <translation>Less than day ago</translation>
    </message>
    <message>
        <source>Less than minute ago</source>
        <translation>Less than minute ago</translation>
    </message>
    <message>
        <source>Less than hour ago</source>
        <translation>Less than hour ago</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Dear Manager</source>
        <translation>Dear Manager</translation>
    </message>
    <message>
        <source>You have an incoming call</source>
        <translation>You have an incoming call</translation>
    </message>
    <message>
        <source>from</source>
        <translation>from</translation>
    </message>
    <message>
        <source>Calling</source>
        <translation>Calling</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Incoming call</translation>
    </message>
    <message>
        <source>calls waiting</source>
        <translation>calls waiting</translation>
    </message>
    <message>
        <source>On hold</source>
        <translation>On hold</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>There is a newer version available for downloading</source>
        <translation>There is a newer version available for downloading</translation>
    </message>
    <message>
        <source>by link</source>
        <translation>by link</translation>
    </message>
    <message>
        <source>The speakers or microphone are not detected or are not working</source>
        <translation>The speakers or microphone are not detected or are not working</translation>
    </message>
    <message>
        <source>You are in Do Not Disturb mode</source>
        <translation>You are in Do Not Disturb mode</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Settings saved successfully</source>
        <translation>Settings saved successfully</translation>
    </message>
    <message>
        <source>Oops! Something went wrong while saving the settings</source>
        <translation>Oops! Something went wrong while saving the settings</translation>
    </message>
    <message>
        <source>Failed to connect to the dialog, please try again</source>
        <translation>Failed to connect to the dialog, please try again</translation>
    </message>
    <message>
        <source>Finish the call before starting to listen to a new one</source>
        <translation>Finish the call before starting to listen to a new one</translation>
    </message>
    <message>
        <source>An error occurred while changing one of the audio devices</source>
        <translation>An error occurred while changing one of the audio devices</translation>
    </message>
    <message>
        <source>We are trying to connect, please check your connection</source>
        <translation>We are trying to connect, please check your connection</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>Update required!</source>
        <translation>Update required!</translation>
    </message>
    <message>
        <source>Update your application</source>
        <translation>Update your application</translation>
    </message>
    <message>
        <source>The application is outdated. Update it to the latest version to continue using it</source>
        <translation>The application is outdated. Update it to the latest version to continue using it</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</source>
        <translation>Closing the application will finish all ongoing calls, and you will stop receiving new calls. Are you sure?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Messengers</source>
        <translation>Messengers</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Call History</translation>
    </message>
    <message>
        <source>Dialer</source>
        <translation>Dialer</translation>
    </message>
    <message>
        <source>Clients on site</source>
        <translation>Clients on site</translation>
    </message>
    <message>
        <source>Contact book</source>
        <translation>Contact book</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>New call</source>
        <translation>New call</translation>
    </message>
    <message>
        <source>Transfer call</source>
        <translation>Transfer call</translation>
    </message>
    <message>
        <source>New 
call</source>
        <translation>New 
call</translation>
    </message>
    <message>
        <source>Dialer call</source>
        <translation>Dialer call</translation>
    </message>
    <message>
        <source>Scout</source>
        <translation>Scout</translation>
    </message>
    <message>
        <source>From</source>
        <translation>From</translation>
    </message>
    <message>
        <source>To</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Edit 
contact</source>
        <translation>Edit 
contact</translation>
    </message>
    <message>
        <source>Create 
contact</source>
        <translation>Create 
contact</translation>
    </message>
    <message>
        <source>Please fill phone number</source>
        <translation>Please fill phone number</translation>
    </message>
    <message>
        <source>You have reached maximum active calls</source>
        <translation>You have reached maximum active calls</translation>
    </message>
    <message>
        <source>Enter recipient's number</source>
        <translation>Enter recipient's number</translation>
    </message>
    <message>
        <source>Enter full recipient's number</source>
        <translation>Enter full recipient's number</translation>
    </message>
    <message>
        <source>Type phone number</source>
        <translation>Type phone number</translation>
    </message>
    <message>
        <source>Send SMS</source>
        <translation>Send SMS</translation>
    </message>
    <message>
        <source>Hangup call</source>
        <translation>Hangup call</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Pick up call</source>
        <translation>Pick up call</translation>
    </message>
    <message>
        <source>Number copied to clipboard</source>
        <translation>Number copied to clipboard</translation>
    </message>
    <message>
        <source>Not implement</source>
        <translation>Not implement</translation>
    </message>
    <message>
        <source>Create new contact</source>
        <translation>Create new contact</translation>
    </message>
    <message>
        <source>Add to existing</source>
        <translation>Add to existing</translation>
    </message>
    <message>
        <source>Select contact</source>
        <translation>Select contact</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Select action</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message>
        <source>Delete symbol</source>
        <translation>Delete symbol</translation>
    </message>
    <message>
        <source>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</source>
        <translation>Communicate with users through the channel that suits them best: by phone or in messengers. All calls and messages are routed to a single interface. Get valuable customer insights. Save about 5 hours of working time per month per manager.</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Licenses</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Terms of Use</translation>
    </message>
    <message>
        <source>Leave feedback</source>
        <translation>Leave feedback</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Application settings</translation>
    </message>
    <message>
        <source>Notifications and sounds</source>
        <translation>Notifications and sounds</translation>
    </message>
    <message>
        <source>Scout settings</source>
        <translation>Scout settings</translation>
    </message>
    <message>
        <source>Call history settings</source>
        <translation>Call history settings</translation>
    </message>
    <message>
        <source>VoIP settings</source>
        <translation>VoIP settings</translation>
    </message>
    <message>
        <source>Power Dialer settings</source>
        <translation>Power Dialer settings</translation>
    </message>
    <message>
        <source>Version copied to clipboard</source>
        <translation>Version copied to clipboard</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukrainian</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Bulgarian</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>Application window settings</source>
        <translation>Application window settings</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>Audio input device</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Audio output device</translation>
    </message>
    <message>
        <source>Volume settings</source>
        <translation>Volume settings</translation>
    </message>
    <message>
        <source>Ringtone volume</source>
        <translation>Ringtone volume</translation>
    </message>
    <message>
        <source>Ringtone file</source>
        <translation>Ringtone file</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>the default ringtone will be used</source>
        <translation>the default ringtone will be used</translation>
    </message>
    <message>
        <source>Notifications settings</source>
        <translation>Notifications settings</translation>
    </message>
    <message>
        <source>Enable push notification</source>
        <translation>Enable push notification</translation>
    </message>
    <message>
        <source>A file with this name is already in your documents folder. Replace it?</source>
        <translation>A file with this name is already in your documents folder. Replace it?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message>
        <source>My calls</source>
        <translation>My calls</translation>
    </message>
    <message>
        <source>Missed calls</source>
        <translation>Missed calls</translation>
    </message>
    <message>
        <source>This call list is empty. Make or receive first call.</source>
        <translation>This call list is empty. Make or receive first call.</translation>
    </message>
    <message>
        <source>There is no missed calls that require your attention. You’re working great.</source>
        <translation>There is no missed calls that require your attention. You’re working great.</translation>
    </message>
    <message>
        <source>ANSWERED</source>
        <translation>ANSWERED</translation>
    </message>
    <message>
        <source>NO ANSWER</source>
        <translation>NO ANSWER</translation>
    </message>
    <message>
        <source>BUSY</source>
        <translation>BUSY</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>FAILED</translation>
    </message>
    <message>
        <source>PROPER</source>
        <translation>PROPER</translation>
    </message>
    <message>
        <source>REPEATED</source>
        <translation>REPEATED</translation>
    </message>
    <message>
        <source>Power Dialer</source>
        <translation>Power Dialer</translation>
    </message>
    <message>
        <source>Power Dialer - waiting...</source>
        <translation>Power Dialer - waiting...</translation>
    </message>
    <message>
        <source>Power Dialer - paused</source>
        <translation>Power Dialer - paused</translation>
    </message>
    <message>
        <source>Next call in: </source>
        <translation>Next call in: </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Start power dialer</source>
        <translation>Start power dialer</translation>
    </message>
    <message>
        <source>Next call</source>
        <translation>Next call</translation>
    </message>
    <message>
        <source>Pause power dialer</source>
        <translation>Pause power dialer</translation>
    </message>
    <message>
        <source>Apply changes now</source>
        <translation>Apply changes now</translation>
    </message>
    <message>
        <source>Days period</source>
        <translation>Days period</translation>
    </message>
    <message>
        <source>Maximum number of calls per period</source>
        <translation>Maximum number of calls per period</translation>
    </message>
    <message>
        <source>Reject incoming calls while active Power Dialer</source>
        <translation>Reject incoming calls while active Power Dialer</translation>
    </message>
    <message>
        <source>Timeout between calls in seconds</source>
        <translation>Timeout between calls in seconds</translation>
    </message>
    <message>
        <source>Dialing duration in seconds</source>
        <translation>Dialing duration in seconds</translation>
    </message>
    <message>
        <source>Term in days</source>
        <translation>Term in days</translation>
    </message>
    <message>
        <source>Sessions per period</source>
        <translation>Sessions per period</translation>
    </message>
    <message>
        <source>Information to be displayed in Vexmoor Scout</source>
        <translation>Information to be displayed in Vexmoor Scout</translation>
    </message>
    <message>
        <source>Section "Summary"</source>
        <translation>Section "Summary"</translation>
    </message>
    <message>
        <source>All sessions for period</source>
        <translation>All sessions for period</translation>
    </message>
    <message>
        <source>Top 5 pages for period</source>
        <translation>Top 5 pages for period</translation>
    </message>
    <message>
        <source>Provide custom STUN server like stun.example.com:3478</source>
        <translation>Provide custom STUN server like stun.example.com:3478</translation>
    </message>
    <message>
        <source>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</source>
        <translation>Built-in STUN servers: %1. A server entered above is used first, with the highest priority.</translation>
    </message>
    <message>
        <source>Call control</source>
        <translation>Call control</translation>
    </message>
    <message>
        <source>Reject incoming calls while active conversation</source>
        <translation>Reject incoming calls while active conversation</translation>
    </message>
    <message>
        <source>Connection settings</source>
        <translation>Connection settings</translation>
    </message>
    <message>
        <source>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</source>
        <translation>Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?</translation>
    </message>
    <message>
        <source>Transfer dialog</source>
        <translation>Transfer dialog</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Scout
info</source>
        <translation>Scout
info</translation>
    </message>
    <message>
        <source>Scout info</source>
        <translation>Scout info</translation>
    </message>
    <message>
        <source>Scout is empty</source>
        <translation>Scout is empty</translation>
    </message>
    <message>
        <source>Scout is
empty</source>
        <translation>Scout is
empty</translation>
    </message>
    <message>
        <source>Create new
contact</source>
        <translation>Create new
contact</translation>
    </message>
    <message>
        <source>Add to
existing</source>
        <translation>Add to
existing</translation>
    </message>
    <message>
        <source>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</source>
        <translation>The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.</translation>
    </message>
    <message>
        <source>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</source>
        <translation>This list of employees is empty. Add the employee to your Vexmoor project or contact the administrator.</translation>
    </message>
    <message>
        <source>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</source>
        <translation>This list of departments is empty. Add the department to your Vexmoor project or contact the administrator.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>No department</translation>
    </message>
    <message>
        <source> (It&apos;s you)</source>
        <translation> (It&apos;s you)</translation>
    </message>
    <message>
        <source>Ext. number</source>
        <translation>Ext. number</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Clients</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Employees</translation>
    </message>
    <message>
        <source>Departments</source>
        <translation>Departments</translation>
    </message>
    <message>
        <source>Contact has no number</source>
        <translation>Contact has no number</translation>
    </message>
    <message>
        <source>All sessions</source>
        <translation>All sessions</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Deal</source>
        <translation>Deal</translation>
    </message>
    <message>
        <source>Everyone is resting.</source>
        <translation>Everyone is resting.</translation>
    </message>
    <message>
        <source>Last page not available</source>
        <translation>Last page not available</translation>
    </message>
    <message>
        <source>Lead</source>
        <translation>Lead</translation>
    </message>
    <message>
        <source>No data found for selected period</source>
        <translation>No data found for selected period</translation>
    </message>
    <message>
        <source>No scout info</source>
        <translation>No scout info</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Edit contact</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Remove contact</translation>
    </message>
    <message>
        <source>Delete contact?</source>
        <translation>Delete contact?</translation>
    </message>
    <message>
        <source>Link copied to clipboard</source>
        <translation>Link copied to clipboard</translation>
    </message>
    <message>
        <source>Contact copied to clipboard</source>
        <translation>Contact copied to clipboard</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <translation>Transfer to</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Contact Info</translation>
    </message>
    <message>
        <source>SIP</source>
        <translation>SIP</translation>
    </message>
    <message>
        <source>EXTERNAL SIP</source>
        <translation>EXTERNAL SIP</translation>
    </message>
    <message>
        <source>PHONE</source>
        <translation>PHONE</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>UNKNOWN</translation>
    </message>
    <message>
        <source>Email copied to clipboard</source>
        <translation>Email copied to clipboard</translation>
    </message>
    <message>
        <source>You can add up to 5 numbers to the contact</source>
        <translation>You can add up to 5 numbers to the contact</translation>
    </message>
    <message>
        <source>You can add up to 5 emails to the contact</source>
        <translation>You can add up to 5 emails to the contact</translation>
    </message>
    <message>
        <source>You can add up to 5 messenger links to the contact</source>
        <translation>You can add up to 5 messenger links to the contact</translation>
    </message>
    <message>
        <source>work</source>
        <translation>work</translation>
    </message>
    <message>
        <source>home</source>
        <translation>home</translation>
    </message>
    <message>
        <source>mobile</source>
        <translation>mobile</translation>
    </message>
    <message>
        <source>other</source>
        <translation>other</translation>
    </message>
    <message>
        <source>Enter phone number</source>
        <translation>Enter phone number</translation>
    </message>
    <message>
        <source>Enter email address</source>
        <translation>Enter email address</translation>
    </message>
    <message>
        <source>Enter messenger data</source>
        <translation>Enter messenger data</translation>
    </message>
    <message>
        <source>Enter name</source>
        <translation>Enter name</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Full name</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Save contact</translation>
    </message>
    <message>
        <source>Add new number</source>
        <translation>Add new number</translation>
    </message>
    <message>
        <source>Add new email</source>
        <translation>Add new email</translation>
    </message>
    <message>
        <source>Add new messenger</source>
        <translation>Add new messenger</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Can't be blank</source>
        <translation>Can't be blank</translation>
    </message>
    <message>
        <source>Value is too short</source>
        <translation>Value is too short</translation>
    </message>
    <message>
        <source>Invalid format</source>
        <translation>Invalid format</translation>
    </message>
    <message>
        <source>Contact not found</source>
        <translation>Contact not found</translation>
    </message>
    <message>
        <source>Transfer is not possible now</source>
        <translation>Transfer is not possible now</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Top 5 visited pages</source>
        <translation>Top 5 visited pages</translation>
    </message>
    <message>
        <source>calls</source>
        <translation>calls</translation>
    </message>
    <message>
        <source>days</source>
        <translation>days</translation>
    </message>
    <message>
        <source>for</source>
        <translation>for</translation>
    </message>
    <message>
        <source>to:</source>
        <translation>to:</translation>
    </message>
    <message>
        <source>Campaign</source>
        <translation>Campaign</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Referrer</source>
        <translation>Referrer</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Term</source>
        <translation>Term</translation>
    </message>
    <message>
        <source>Visits</source>
        <translation>Visits</translation>
    </message>
    <message>
        <source>Write message</source>
        <translation>Write message</translation>
    </message>
    <message>
        <source>Accompanying message</source>
        <translation>Accompanying message</translation>
    </message>
    <message>
        <source>Accompanying_message_text</source>
        <translation>The dialog will be handed over to {toManagerFio}. Add a message for your colleague:</translation>
    </message>
    <message>
        <source>Enter the text</source>
        <translation>Enter the text</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Create contact</source>
        <translation>Create contact</translation>
    </message>
    <message>
        <source>Send SMS from number:</source>
        <translation>Send SMS from number:</translation>
    </message>
    <message>
        <source>Close dialog</source>
        <translation>Close dialog</translation>
    </message>
    <message>
        <source>Are you sure you want to end the conversation?</source>
        <translation>Are you sure you want to end the conversation?</translation>
    </message>
    <message>
        <source>Send client data to CRM</source>
        <translation>Send client data to CRM</translation>
    </message>
    <message>
        <source>Request contact details</source>
        <translation>Request contact details</translation>
    </message>
    <message>
        <source>Request phone number</source>
        <translation>Request phone number</translation>
    </message>
    <message>
        <source>No more closed dialogs found</source>
        <translation>No more closed dialogs found</translation>
    </message>
    <message>
        <source>Data successfully sent</source>
        <translation>Data successfully sent</translation>
    </message>
    <message>
        <source>The contact request has been successfully sent</source>
        <translation>The contact request has been successfully sent</translation>
    </message>
    <message>
        <source>New requests</source>
        <translation>New requests</translation>
    </message>
    <message>
        <source>Take a dialog</source>
        <translation>Take a dialog</translation>
    </message>
    <message>
        <source>You: </source>
        <translation>You: </translation>
    </message>
    <message>
        <source>empty_messengers</source>
        <translation>You have no open dialogs yet</translation>
    </message>
    <message>
        <source>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </source>
        <translation>To get started with Vexmoor Omnichannel Messenger — activate at least one integration with the messenger in the Integrations section of Vexmoor: </translation>
    </message>
    <message>
        <source>support</source>
        <translation>support</translation>
    </message>
    <message>
        <source>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</source>
        <translation>There are no numbers in the project that support sending SMS. Please activate at least 1 number in your Vexmoor account or contact the project administrator.</translation>
    </message>
    <message>
        <source>There is no number to send SMS from. Please contact the project administrator.</source>
        <translation>There is no number to send SMS from. Please contact the project administrator.</translation>
    </message>
    <message>
        <source>Missed call from</source>
        <translation>Missed call from</translation>
    </message>
    <message>
        <source>The transfer failed: both calls go on</source>
        <translation>The transfer failed: both calls go on</translation>
    </message>
    <message>
        <source>You are back to online status now</source>
        <translation>You are back to online status now</translation>
    </message>
    <message>
        <source>Newer version is available</source>
        <translation>Newer version is available</translation>
    </message>
    <message>
        <source>You have a new dialog in queue</source>
        <translation>You have a new dialog in queue</translation>
    </message>
    <message>
        <source>You have a message from </source>
        <translation>You have a message from </translation>
    </message>
    <message>
        <source>Your microphone changed to</source>
        <translation>Your microphone changed to</translation>
    </message>
    <message>
        <source>Your audio output device changed to</source>
        <translation>Your audio output device changed to</translation>
    </message>
    <message>
        <source>The file is too large for a ringtone (at most 10 MB)</source>
        <translation>The file is too large for a ringtone (at most 10 MB)</translation>
    </message>
    <message>
        <source>The link was not dialled</source>
        <translation>The link was not dialled</translation>
    </message>
    <message>
        <source>It holds no phone number or SIP name to call</source>
        <translation>It holds no phone number or SIP name to call</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Declined</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>No media</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>No connection</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Ringing</source>
        <translation>Ringing</translation>
    </message>
    <message>
        <source>Muted</source>
        <translation>Muted</translation>
    </message>
    <message>
        <source>Talking</source>
        <translation>Talking</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Transfer refused</source>
        <translation>Transfer refused</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Signing out…</translation>
    </message>
    <message>
        <source>The transfer failed: the remaining call goes on</source>
        <translation>The transfer failed: the remaining call goes on</translation>
    </message>
    <message>
        <source>The transfer could not start</source>
        <translation>The transfer could not start</translation>
    </message>
    <message>
        <source>Another transfer is still under way</source>
        <translation>Another transfer is still under way</translation>
    </message>
    <message>
        <source>Transferred to</source>
        <translation>Transferred to</translation>
    </message>
    <message>
        <source>The employee has no messenger account</source>
        <translation>The employee has no messenger account</translation>
    </message>
    <message>
        <source>The chosen file has no usable name</source>
        <translation>The chosen file has no usable name</translation>
    </message>
    <message>
        <source>The documents folder cannot be made</source>
        <translation>The documents folder cannot be made</translation>
    </message>
    <message>
        <source>Transfer failed: the colleague hung up</source>
        <translation>Transfer failed: the colleague hung up</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</source>
        <translation>Your sign-in could not be saved on this computer. You will have to sign in again at the next start.</translation>
    </message>
</context>
</TS>
